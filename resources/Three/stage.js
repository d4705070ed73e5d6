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
const renderer = new THREE.WebGLRenderer({ canvas, context: gl, antialias: true, alpha: true, premultipliedAlpha: true });
renderer.setClearColor(0x000000, 0);
renderer.outputColorSpace = THREE.SRGBColorSpace;
let loop = null;
renderer.setAnimationLoop = function (fn) { loop = typeof fn === 'function' ? fn : null; };

const S = g.S;
S.THREE = THREE;
S.renderer = renderer;
S.scene = new THREE.Scene();
S.camera = new THREE.PerspectiveCamera(45, 16 / 9, 0.1, 1000);
S.camera.position.set(0, 0, 10);
S.camera.lookAt(0, 0, 0);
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
// A font file of the package for 2D text (labels, text textures): its
// family name, or null when the file is not a font.
S.fontFile = function (name) {
  const bytes = N.asset(String(name));
  return bytes ? G.registerFont(bytes) : null;
};

// Text drawn with Canvas 2D into a texture: one line or several (\n), padded,
// on an optional background. The canvas is sized to the text in whole pixels.
function textCanvas(txt, o) {
  const lines = String(txt).split('\n');
  const size = Math.max(4, Math.min(512, +o.size || 64));
  const pad = Math.max(0, +(o.padding === undefined ? size * 0.25 : o.padding));
  const font = (o.weight || 'bold') + ' ' + size + 'px ' + (o.font || 'sans-serif');
  const canvas = document.createElement('canvas');
  const c = canvas.getContext('2d');
  c.font = font;
  let w = 1;
  for (const l of lines) w = Math.max(w, c.measureText(l).width);
  const lineH = size * 1.25;
  canvas.width = Math.min(4096, Math.ceil(w + 2 * pad));
  canvas.height = Math.min(4096, Math.ceil(lineH * lines.length + 2 * pad));
  const ctx = canvas.getContext('2d');
  if (o.background) {
    ctx.fillStyle = o.background;
    const r = Math.min(+o.radius || 0, canvas.width / 2, canvas.height / 2);
    ctx.beginPath();
    ctx.roundRect(0, 0, canvas.width, canvas.height, r);
    ctx.fill();
  }
  ctx.font = font;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  if (o.outline) { ctx.strokeStyle = o.outline; ctx.lineWidth = Math.max(1, size / 12); ctx.lineJoin = 'round'; }
  ctx.fillStyle = o.color || '#ffffff';
  lines.forEach(function (l, i) {
    const y = pad + lineH * (i + 0.5);
    if (o.outline) ctx.strokeText(l, canvas.width / 2, y);
    ctx.fillText(l, canvas.width / 2, y);
  });
  return canvas;
}
S.textTexture = function (txt, options) {
  const canvas = textCanvas(txt, options || {});
  const tex = new THREE.CanvasTexture(canvas);
  tex.colorSpace = THREE.SRGBColorSpace;
  tex.needsUpdate = true;
  return tex;
};
// A sprite with text that always faces the camera; `height` in scene units.
S.label = function (txt, options) {
  const o = options || {};
  const tex = S.textTexture(txt, o);
  const material = new THREE.SpriteMaterial({ map: tex, transparent: true, depthWrite: false });
  const sprite = new THREE.Sprite(material);
  const h = +o.height || 0.5;
  sprite.scale.set(h * tex.image.width / tex.image.height, h, 1);
  sprite.userData.setText = function (next) {
    const old = material.map;
    material.map = S.textTexture(next, o);
    sprite.scale.set(h * material.map.image.width / material.map.image.height, h, 1);
    old.dispose();
  };
  return sprite;
};
// Bloom over the scene in one call: it sets S.composer, which the stage draws
// instead of the scene and sizes with the box.
S.bloom = function (strength, radius, threshold) {
  const o = typeof strength === 'object' && strength ? strength : { strength: strength, radius: radius, threshold: threshold };
  const w = Math.max(1, Math.round(S.width * S.pixelRatio)), h = Math.max(1, Math.round(S.height * S.pixelRatio));
  const composer = new THREE.EffectComposer(renderer);
  composer.addPass(new THREE.RenderPass(S.scene, S.camera));
  const pass = new THREE.UnrealBloomPass(new THREE.Vector2(w, h), o.strength === undefined ? 1 : +o.strength,
    o.radius === undefined ? 0.4 : +o.radius, o.threshold === undefined ? 0.85 : +o.threshold);
  composer.addPass(pass);
  composer.addPass(new THREE.OutputPass());
  composer.setPixelRatio(S.pixelRatio);
  composer.setSize(S.width, S.height);
  S.composer = composer;
  return pass;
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
    // Four samples a pixel: the stage is antialiased, as its renderer says.
    G.resize(Math.round(w * pr), Math.round(h * pr), 4);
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
    if (S.composer && typeof S.composer.setSize === 'function') { S.composer.setPixelRatio(pr); S.composer.setSize(w, h); }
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
