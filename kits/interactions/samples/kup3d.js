// A lit cube that turns; every chat line gives it the next colour, and the
// number of lines seen is saved so that it comes back in the next stream.
var colours = [0xd03030, 0x30a0d0, 0x40c060, 0xe0b020, 0xa050d0];
var speed = 1;
var lines = S.load('lines', 0);
var material = new THREE.MeshStandardMaterial({ color: colours[lines % colours.length], roughness: 0.4, metalness: 0.1 });
var cube = new THREE.Mesh(new THREE.BoxGeometry(2, 2, 2), material);
S.scene.add(cube);
S.scene.add(new THREE.AmbientLight(0xffffff, 0.5));
var sun = new THREE.DirectionalLight(0xffffff, 2.2);
sun.position.set(3, 4, 5);
S.scene.add(sun);

function start(settings) { speed = Number(settings.hiz) || 0; }
function message(m) {
  lines += 1;
  material.color.setHex(colours[lines % colours.length]);
  S.save('lines', lines);
}
function action(id) {
  if (id === 'sifirla') { lines = 0; material.color.setHex(colours[0]); S.forget('lines'); }
}
function frame(t, dt) {
  cube.rotation.x += dt * 0.7 * speed;
  cube.rotation.y += dt * 1.1 * speed;
}
