// The stage of a 3D interaction: one three.js renderer over the layer's GL
// host, a scene and a camera the item's script fills, and the calls the
// layer makes each frame (__stage.resize, frame, render). The item's script
// may define frame(t, dt) and resize(w, h); S gains the 3D helpers.
(function (g) {
'use strict';
const N = g.__n;
const G = g.__gl;
const canvas = g.__stageCanvas;
const gl = canvas.getContext('webgl2');
const renderer = new THREE.WebGLRenderer({ canvas, context: gl, antialias: false, alpha: true, premultipliedAlpha: true });
renderer.setClearColor(0x000000, 0);
renderer.outputColorSpace = THREE.SRGBColorSpace;
let loop = null;
renderer.setAnimationLoop = function (fn) { loop = typeof fn === 'function' ? fn : null; };

const S = g.S;
S.THREE = THREE;
S.renderer = renderer;
S.scene = new THREE.Scene();
S.camera = new THREE.PerspectiveCamera(45, 16 / 9, 0.1, 1000);
S.camera.position.set(0, 0, 6);
S.width = 300;
S.height = 150;
S.pixelRatio = 1;
S.dt = 0;
S.frameCount = 0;
S.composer = null;

// Package files.
S.asset = function (name) { return N.asset(String(name)); };
S.gltf = function (name) {
  return new Promise(function (resolve, reject) {
    const bytes = N.asset(String(name));
    if (!bytes) { reject(new Error('no such file: ' + name)); return; }
    new THREE.GLTFLoader().parse(bytes, '', resolve, reject);
  });
};
S.obj = function (name) {
  const bytes = N.asset(String(name));
  return bytes ? new THREE.OBJLoader().parse(G.utf8Decode(bytes)) : null;
};
S.texture = function (name) {
  const tex = new THREE.Texture();
  tex.colorSpace = THREE.SRGBColorSpace;
  const bytes = N.asset(String(name));
  if (bytes) {
    createImageBitmap(new Blob([bytes])).then(function (img) { tex.image = img; tex.needsUpdate = true; },
      function () { console.warn('picture could not be read: ' + name); });
  }
  return tex;
};
S.font = function (name) {
  const bytes = N.asset(String(name));
  return bytes ? new THREE.FontLoader().parse(JSON.parse(G.utf8Decode(bytes))) : null;
};
S.text3d = function (txt, font, options) {
  const o = Object.assign({ size: 0.5, depth: 0.1, curveSegments: 6 }, options || {});
  o.font = font;
  return font ? new THREE.TextGeometry(String(txt), o) : null;
};
// A viewer's picture from an address that arrived with a chat event.
S.avatar = function (url, done) {
  const tex = new THREE.Texture();
  tex.colorSpace = THREE.SRGBColorSpace;
  N.fetchImage(String(url), function (bytes) {
    if (!bytes) { if (done) done(null); return; }
    createImageBitmap(new Blob([bytes])).then(function (img) { tex.image = img; tex.needsUpdate = true; if (done) done(tex); },
      function () { if (done) done(null); });
  });
  return tex;
};
// Saved values, kept across streams as JSON text.
S.save = function (key, value) { return N.save(String(key), value === undefined ? null : JSON.stringify(value)); };
S.load = function (key, fallback) {
  const t = N.load(String(key));
  if (t === null || t === undefined) return fallback;
  try { return JSON.parse(t); } catch (e) { return fallback; }
};
S.forget = function (key) { return N.save(String(key), null); };

g.__stage = {
  resize: function (w, h, pr) {
    G.resize(Math.round(w * pr), Math.round(h * pr), 0);
    canvas.width = Math.round(w * pr);
    canvas.height = Math.round(h * pr);
    S.width = w;
    S.height = h;
    S.pixelRatio = pr;
    g.innerWidth = w;
    g.innerHeight = h;
    g.devicePixelRatio = pr;
    renderer.setPixelRatio(pr);
    renderer.setSize(w, h, false);
    if (S.camera && S.camera.isPerspectiveCamera) { S.camera.aspect = w / h; S.camera.updateProjectionMatrix(); }
    if (typeof g.resize === 'function') g.resize(w, h);
    g.dispatchEvent({ type: 'resize' });
  },
  frame: function (t, dt) {
    S.time = t;
    S.dt = dt;
    S.frameCount += 1;
    g.__runTimers();
    if (loop) loop(t * 1000);
    if (typeof g.frame === 'function') g.frame(t, dt);
  },
  render: function () {
    if (S.composer && typeof S.composer.render === 'function') S.composer.render();
    else if (S.scene && S.camera) renderer.render(S.scene, S.camera);
  },
};
})(globalThis);
