/*
 * Crops an image to its top rows and resizes it with a separable triangle filter. For one axis,
 * triangle_taps gives each destination index a first source index and a run of weights that sum to
 * one. resample first blends whole source rows into a float row with the vertical taps, then
 * blends that row with the horizontal taps for each output pixel. It rounds and clamps each result
 * back to the sample type. Alpha images with transparency are weighted by alpha and divided back
 * afterwards. resize_triangle picks 16-bit or 8-bit samples from the depth.
 */
#include "decode/resize.h"

#include "decode/encode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glimbra::decode {

namespace {

// The source taps of one destination index along one axis.
struct Taps {
  uint32_t first = 0;
  std::vector<float> weights;
};

// The filter radius sigma is the scale r when shrinking and one sample when enlarging. Each source
// j is weighted by its centre's distance to c. Example n=4, m=2: r=sigma=2, and i=0 has c=1.
// Sources 0..3 weigh 0.75, 0.75, 0.25 and 0, which normalise to about 0.43, 0.43, 0.14 and 0.
std::vector<Taps> triangle_taps(uint32_t n, uint32_t m) {
  const double r = double(n) / double(m);
  const double sigma = std::max(1.0, r);
  std::vector<Taps> taps(m);
  for (uint32_t i = 0; i < m; ++i) {
    const double c = (i + 0.5) * r;
    int64_t lo = int64_t(std::floor(c - sigma));
    int64_t hi = int64_t(std::ceil(c + sigma));
    // Clamping lo before hi keeps hi at least lo, so every destination has at least one tap.
    lo = std::clamp<int64_t>(lo, 0, int64_t(n) - 1);
    hi = std::clamp<int64_t>(hi, lo, int64_t(n) - 1);
    std::vector<double> w;
    double sum = 0;
    for (int64_t j = lo; j <= hi; ++j) {
      const double v = std::max(0.0, 1.0 - std::abs(double(j) - c + 0.5) / sigma);
      w.push_back(v);
      sum += v;
    }
    if (sum <= 0) {
      // Only reachable at the image's edge: fall back to the nearest source sample.
      std::fill(w.begin(), w.end(), 0.0);
      // floor(c) is the source sample whose cell holds the centre, kept inside the clamped range.
      const int64_t nearest = std::clamp<int64_t>(int64_t(std::floor(c)), lo, hi);
      w[size_t(nearest - lo)] = 1.0;
      sum = 1.0;
    }
    // Weights are divided by their sum so a flat region keeps its value.
    taps[i].first = uint32_t(lo);
    taps[i].weights.reserve(w.size());
    for (double v : w) taps[i].weights.push_back(float(v / sum));
  }
  return taps;
}

// Resamples with the colour samples weighted by their pixel's alpha (premultiplied), then divides the alpha out
// again: a fully transparent pixel, whatever colour it stores, adds nothing to the colour of its neighbours, so
// transparent edges never darken. Images without alpha, or with every pixel opaque, are resampled as they are.
template <typename Sample, bool kPremultiply>
void resample(const Image& src, Image& dst) {
  const uint32_t c = src.channels;
  const size_t src_row = size_t(src.width) * c;
  const size_t dst_row = size_t(dst.width) * c;
  const auto vertical = triangle_taps(src.height, dst.height);
  const auto horizontal = triangle_taps(src.width, dst.width);
  const auto* in = reinterpret_cast<const Sample*>(src.pixels.data());
  auto* out = reinterpret_cast<Sample*>(dst.pixels.data());
  constexpr float kMax = float(std::numeric_limits<Sample>::max());
  // Holds one source row after the vertical pass, as floats, so rounding happens only once per
  // output sample.
  std::vector<float> column(src_row);
  for (uint32_t y = 0; y < dst.height; ++y) {
    const Taps& vt = vertical[y];
    std::fill(column.begin(), column.end(), 0.0f);
    for (size_t t = 0; t < vt.weights.size(); ++t) {
      const float w = vt.weights[t];
      const Sample* row = in + size_t(vt.first + t) * src_row;
      if constexpr (kPremultiply) {
        for (size_t i = 0; i < src_row; i += c) {
          // Alpha is taken as the last channel of each pixel.
          const float alpha = float(row[i + c - 1]);
          // Colour is scaled by alpha/kMax, so a fully opaque pixel adds its colour unchanged.
          // Alpha itself accumulates at full weight.
          const float wa = w * alpha * (1.0f / kMax);
          for (uint32_t ch = 0; ch + 1 < c; ++ch) column[i + ch] += wa * float(row[i + ch]);
          column[i + c - 1] += w * alpha;
        }
      } else {
        for (size_t i = 0; i < src_row; ++i) column[i] += w * float(row[i]);
      }
    }
    Sample* o = out + size_t(y) * dst_row;
    for (uint32_t x = 0; x < dst.width; ++x) {
      const Taps& ht = horizontal[x];
      // Room for four channels; the code assumes an image has no more.
      float acc[4] = {0, 0, 0, 0};
      const float* base = column.data() + size_t(ht.first) * c;
      for (size_t t = 0; t < ht.weights.size(); ++t) {
        const float w = ht.weights[t];
        for (uint32_t ch = 0; ch < c; ++ch) acc[ch] += w * base[t * c + ch];
      }
      if constexpr (kPremultiply) {
        // Example, 8-bit: alpha 127.6 rounds to 128, and premultiplied colour 60 becomes
        // 60*255/127.6, about 119.9, stored as 120. When alpha rounds to 0, every colour channel
        // becomes 0.
        const float alpha = std::clamp(acc[c - 1], 0.0f, kMax);
        const Sample a = Sample(alpha + 0.5f);
        const float unpremultiply = a == 0 ? 0.0f : kMax / alpha;
        for (uint32_t ch = 0; ch + 1 < c; ++ch) {
          o[size_t(x) * c + ch] = Sample(std::clamp(acc[ch] * unpremultiply, 0.0f, kMax) + 0.5f);
        }
        o[size_t(x) * c + c - 1] = a;
      } else {
        for (uint32_t ch = 0; ch < c; ++ch) o[size_t(x) * c + ch] = Sample(std::clamp(acc[ch], 0.0f, kMax) + 0.5f);
      }
    }
  }
}

template <typename Sample>
void resample(const Image& src, Image& dst) {
  if (src.has_alpha() && has_transparency(src)) {
    resample<Sample, true>(src, dst);
  } else {
    resample<Sample, false>(src, dst);
  }
}

}  // namespace

// The negated comparison also sends a NaN product to 1 row.
uint32_t crop_rows(uint32_t width, double ratio) {
  const double l = std::round(ratio * double(width));
  if (!(l >= 1.0)) return 1;
  if (l >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return uint32_t(l);
}

void crop_top(Image& image, uint32_t rows) {
  // An image no taller than rows, equal height included, is left alone.
  if (image.height <= rows) return;
  image.height = rows;
  image.pixels.resize(image.row_bytes() * rows);
  // Gives back the memory of the dropped rows.
  image.pixels.shrink_to_fit();
}

Image resize_triangle(const Image& image, uint32_t width, uint32_t height) {
  Image out;
  out.width = width;
  out.height = height;
  out.channels = image.channels;
  out.depth = image.depth;
  // The buffer is sized before resample writes through typed pointers into it.
  out.pixels.resize(out.row_bytes() * height);
  // Any depth other than 16 is resampled as 8-bit samples.
  if (image.depth == 16) {
    resample<uint16_t>(image, out);
  } else {
    resample<uint8_t>(image, out);
  }
  return out;
}

}  // namespace glimbra::decode
