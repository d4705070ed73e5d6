var mat = new THREE.MeshStandardMaterial({ color: 0xffffff, roughness: 0.4 });
var knot = new THREE.Mesh(new THREE.TorusKnotGeometry(1.4, 0.45, 160, 24), mat);
S.scene.add(knot);
S.scene.add(new THREE.AmbientLight(0xffffff, 0.5));
var sun = new THREE.DirectionalLight(0xffffff, 2.0);
sun.position.set(3, 4, 5);
S.scene.add(sun);
function start(s) { mat.color.set(s.accent); }
function frame(t) {
  knot.rotation.y = t * 0.8;
  knot.rotation.x = t * 0.5;
  var k = 1 + (S.audio ? S.audio.level * 0.3 : 0);
  knot.scale.set(k, k, k);
}
