// A page that speaks the lab's protocol: "ready" once, then one frame
// message from every animation frame, with the frame's number drawn along
// the top edge (twelve 8-pixel cells, white for a set bit) so that a picture
// of the page says which frame it shows. The top right corner stays
// transparent.
(function () {
  var lab = window.webkit.messageHandlers.lab;
  var canvas = document.getElementById("picture");
  var g = canvas.getContext("2d");
  var frame = 0;
  function draw(now) {
    frame = (frame + 1) % 4096;
    g.clearRect(0, 0, 1920, 1080);
    g.fillStyle = "rgba(18, 22, 33, 0.92)";
    g.fillRect(0, 0, 1880, 1080);
    var x = (now / 4) % 1600;
    g.fillStyle = "#0a84ff";
    g.fillRect(160 + x, 420, 160, 160);
    g.fillStyle = "#ffc93c";
    g.font = "bold 64px sans-serif";
    g.fillText("kare " + frame, 160, 300);
    for (var k = 0; k < 12; k++) {
      g.fillStyle = (frame >> k) & 1 ? "#ffffff" : "#000000";
      g.fillRect(8 * k, 0, 8, 8);
    }
    lab.postMessage({f: frame, t: performance.timeOrigin + now});
    requestAnimationFrame(draw);
  }
  lab.postMessage({ready: true});
  requestAnimationFrame(draw);
})();
