/*
 * Turns a picture into merged face boxes. infer() letterboxes the picture to the network's square
 * input, runs the net and joins its per-layer outputs into flat score and regressor arrays. Entry
 * i of those arrays belongs to entry i of the anchor table, so both must keep the same layer
 * order. detect() decodes them around the anchors, maps the results back through the letterbox and
 * blends overlapping boxes, while bestScore() stops at the scores.
 */
#include "platform/vision/BlazeFace.h"

#include <algorithm>

namespace pellavo {
namespace {

struct Anchor {
  float x, y;
};

// Stride 8 gives a 16 × 16 grid with two anchors per cell; the three stride-16
// layers share an 8 × 8 grid with six anchors per cell (fixed anchor size).
const std::vector<Anchor>& anchors() {
  // Built once, on first use: 16 · 16 · 2 = 512 entries, then 8 · 8 · 6 = 384, together the 896 of
  // kAnchors. Centres are fractions of the input side.
  static const std::vector<Anchor> table = [] {
    std::vector<Anchor> a;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        for (int k = 0; k < 2; ++k) a.push_back({(x + 0.5f) / 16, (y + 0.5f) / 16});
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        for (int k = 0; k < 6; ++k) a.push_back({(x + 0.5f) / 8, (y + 0.5f) / 8});
    return a;
  }();
  return table;
}

float overlap(const cv::Rect2f& a, const cv::Rect2f& b) {
  const float inter = (a & b).area();
  // Intersection over union: unit squares half a side apart share 0.5 of 1.5, so 0.33. Two empty
  // boxes have no union and count as apart.
  const float uni = a.area() + b.area() - inter;
  return uni > 0 ? inter / uni : 0;
}

}  // namespace

BlazeFace::BlazeFace(QString file) : net_("BlazeFace", std::move(file)) {}

std::optional<BlazeFace::Raw> BlazeFace::infer(const cv::Mat& rgb) {
  if (rgb.empty() || !net_.available()) return std::nullopt;
  Raw raw;
  raw.box = letterbox(rgb, kSide);
  cv::Mat input;
  raw.box.image.convertTo(input, CV_32F, 1.0 / 255.0);
  const int shape[] = {1, kSide, kSide, 3};
  // The blob is a header over input's pixels, not a copy, so input must live until run() returns.
  const cv::Mat blob(4, shape, CV_32F, input.data);
  // This network keeps its own output names: two score and two box tensors,
  // one pair per anchor layer.
  static const std::vector<std::string> names{"Identity:0", "Identity_1:0", "Identity_2:0", "Identity_3:0"};
  const std::vector<cv::Mat> outs = net_.run(blob, names);
  if (outs.size() != 4) return std::nullopt;
  raw.scores.reserve(kAnchors);
  raw.regressors.reserve(kAnchors * 16);
  // Both score tensors come before both box tensors, so layer 0 pairs outputs 0 and 2, and layer 1
  // pairs 1 and 3.
  for (int layer = 0; layer < 2; ++layer) {
    const cv::Mat& s = outs[size_t(layer)];
    const cv::Mat& r = outs[size_t(layer + 2)];
    raw.scores.insert(raw.scores.end(), s.ptr<float>(), s.ptr<float>() + s.total());
    raw.regressors.insert(raw.regressors.end(), r.ptr<float>(), r.ptr<float>() + r.total());
  }
  // detect() indexes both arrays by anchor without further checks, so a wrong length is refused
  // here.
  if (raw.scores.size() != size_t(kAnchors) || raw.regressors.size() != size_t(kAnchors) * 16) return std::nullopt;
  return raw;
}

float BlazeFace::bestScore(const cv::Mat& rgb) {
  const std::optional<Raw> raw = infer(rgb);
  if (!raw) return 0;
  return sigmoid(*std::max_element(raw->scores.begin(), raw->scores.end()));
}

std::vector<FaceBox> BlazeFace::detect(const cv::Mat& rgb, float minScore) {
  const std::optional<Raw> raw = infer(rgb);
  if (!raw) return {};
  const Letterbox& lb = raw->box;
  // Input pixels back to the picture, normalised.
  const auto toPicture = [&](float ix, float iy) {
    return cv::Point2f(float((ix - lb.offsetX) / lb.scale / rgb.cols), float((iy - lb.offsetY) / lb.scale / rgb.rows));
  };
  std::vector<FaceBox> found;
  const auto& table = anchors();
  for (int i = 0; i < kAnchors; ++i) {
    const float score = sigmoid(std::clamp(raw->scores[size_t(i)], -100.0f, 100.0f));
    if (score < minScore) continue;
    // Values are offsets from the anchor in input pixels, apart from the width and height in r[2]
    // and r[3]. Anchor 0 sits at 0.5 / 16 · 128 = 4, so r[0] = 10 puts the centre at 14.
    const float* r = raw->regressors.data() + ptrdiff_t(i) * 16;
    const float cx = r[0] + table[size_t(i)].x * kSide, cy = r[1] + table[size_t(i)].y * kSide;
    const cv::Point2f a = toPicture(cx - r[2] / 2, cy - r[3] / 2), b = toPicture(cx + r[2] / 2, cy + r[3] / 2);
    FaceBox face;
    face.box = cv::Rect2f(a, b);
    face.score = score;
    for (int k = 0; k < 6; ++k)
      face.keypoints[size_t(k)] =
          toPicture(r[4 + 2 * k] + table[size_t(i)].x * kSide, r[5 + 2 * k] + table[size_t(i)].y * kSide);
    found.push_back(face);
  }
  // Overlapping boxes are one face: the strongest stands for it, its place
  // averaged with the others' by score (the detector's own blending).
  std::sort(found.begin(), found.end(), [](const FaceBox& a, const FaceBox& b) { return a.score > b.score; });
  std::vector<FaceBox> merged;
  std::vector<bool> used(found.size(), false);
  for (size_t i = 0; i < found.size(); ++i) {
    if (used[i]) continue;
    FaceBox sum = found[i];
    float weight = found[i].score;
    cv::Point2f tl = found[i].box.tl() * weight, br = found[i].box.br() * weight;
    std::array<cv::Point2f, 6> kp;
    for (size_t k = 0; k < 6; ++k) kp[k] = found[i].keypoints[k] * weight;
    for (size_t j = i + 1; j < found.size(); ++j) {
      // Overlap is measured against the strongest box, not the running mean, so a group cannot
      // creep along a chain of boxes. Scores 0.9 and 0.6 with left edges 0.20 and 0.25 blend to
      // (0.18 + 0.15) / 1.5 = 0.22.
      if (used[j] || overlap(found[i].box, found[j].box) < 0.3f) continue;
      used[j] = true;
      const float w = found[j].score;
      weight += w;
      tl += found[j].box.tl() * w;
      br += found[j].box.br() * w;
      for (size_t k = 0; k < 6; ++k) kp[k] += found[j].keypoints[k] * w;
    }
    sum.box = cv::Rect2f(tl / weight, br / weight);
    for (size_t k = 0; k < 6; ++k) sum.keypoints[k] = kp[k] / weight;
    merged.push_back(sum);
  }
  return merged;
}

}  // namespace pellavo
