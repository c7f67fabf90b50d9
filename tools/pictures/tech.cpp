// Pictures for the technical articles, rendered from the very formulas the articles give:
// metaballs f(p) = sum r_i^2 / |p - c_i|^2 with the surface at f = 1; shadows in three passes
// (ambient, stencil of the shadow volume, lit where the stencil is 0); Lambert diffuse and the
// Blinn-Phong specular term (N.H)^n.
#include <algorithm>
#include <array>
#include <cmath>

#include "pictures.h"

namespace pictures {
namespace {

// Renders three sets of still pictures pixel by pixel: slices through a summed ball field, a small
// ray-traced scene shown pass by pass, and three discs shaded as spheres. The draw functions at
// the end pick a picture by number, get a finished Canvas from a scene function and quantize it
// into a Picture. Scene functions fill the image rows first and then lay marks, text and caption
// on top, so that order has to stay. The ray-traced shapes share one Hit, which holds the nearest
// surface found so far. Nothing is kept between calls: balls, light and sizes are constants.
struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero, as its length is divided by.
V3 norm(V3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

constexpr int picture_w = 320, picture_h = 200,
              image_h = 187;  // the caption takes the last 13 rows

// ---- Metaballs -------------------------------------------------------------------------------

struct Ball {
  // A ball alone reaches f = 1 at distance r from its centre, so one at z = 10 with r = 26 cuts
  // the slice in a circle of radius sqrt(676 - 100) = 24.
  double x, y, z, r;
};
// Five balls, in picture pixels for the 2-D slice (z = 0 is the slice).
const std::array<Ball, 5> balls = {
    {{98, 92, 0, 34}, {150, 70, 10, 26}, {196, 112, 0, 38}, {252, 66, -12, 22}, {120, 140, 8, 20}}};

double field(double x, double y, double z) {
  double f = 0;
  for (const Ball& b : balls) {
    const double d2 = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) + (z - b.z) * (z - b.z);
    // The floor under d2 keeps a sample that lands on a centre from dividing by zero.
    f += b.r * b.r / std::max(d2, 1e-6);
  }
  return f;
}

Rgb heat(double t) {  // 0..1: night blue, violet, orange, pale yellow
  t = std::clamp(t, 0.0, 1.0);
  const Rgb stops[5] = {hex(0x06081C), hex(0x3A1470), hex(0xB02C6C), hex(0xF88C28), hex(0xFFF4B0)};
  const double s = t * 4;
  // The cap at 3 keeps i + 1 inside the table: t = 1 gives s = 4, which becomes i = 3 with a full
  // step to the last stop.
  const int i = std::min(3, static_cast<int>(s));
  return mix(stops[i], stops[i + 1], s - i);
}

void mark_centres(Canvas& c) {
  for (const Ball& b : balls) {
    paint(c, line_mask(c.w, c.h, b.x - 3, b.y - 3, b.x + 3, b.y + 3, 1.2), 0, 0, hex(0xFFFFFF),
          0.9);
    paint(c, line_mask(c.w, c.h, b.x - 3, b.y + 3, b.x + 3, b.y - 3, 1.2), 0, 0, hex(0xFFFFFF),
          0.9);
  }
}

void mark_centres_dark(Canvas& c) {
  for (const Ball& b : balls) {
    paint(c, line_mask(c.w, c.h, b.x - 3, b.y - 3, b.x + 3, b.y + 3, 1.2), 0, 0, hex(0x000000),
          0.9);
    paint(c, line_mask(c.w, c.h, b.x - 3, b.y + 3, b.x + 3, b.y - 3, 1.2), 0, 0, hex(0x000000),
          0.9);
  }
}

Canvas meta_field(const Fonts& f) {
  Canvas c(picture_w, picture_h);
  for (int y = 0; y < image_h; ++y)
    for (int x = 0; x < picture_w; ++x) {
      const double v = field(x + 0.5, y + 0.5, 0);
      c.set(x, y, heat(std::log2(v * 8) / 6.5));  // f from 1/8 up to about 11 across the ramp
      // Iso-lines of the field at powers of two, thin and faint.
      const double l = std::log2(v);
      // Whole values of l are the contours, so the smaller of frac and 1 - frac is the distance to
      // the nearest one, in powers of two.
      const double frac = l - std::floor(l);
      const double gx = field(x + 1.5, y + 0.5, 0), gy = field(x + 0.5, y + 1.5, 0);
      // Change of l per pixel, from the neighbours right and below. Dividing by it turns the
      // distance into pixels, so lines stay equally thin where the field is steep or flat: frac
      // 0.07 at slope 0.1 is 0.7 pixels, blended at 0.35 * 0.3. The tiny addend avoids a division
      // by zero where the field is level.
      const double slope = std::hypot(std::log2(gx) - l, std::log2(gy) - l) + 1e-9;
      const double dist = std::min(frac, 1 - frac) / slope;
      if (dist < 1.0 && l > -3 && l < 4) c.blend(x, y, hex(0xFFFFFF), 0.35 * (1 - dist));
    }
  mark_centres(c);
  draw_text(c, *f.sans_bold, 10, 8, 16,
            "F(x, y) = \u03A3 ri\u00B2 / ((x - xi)\u00B2 + (y - yi)\u00B2)", hex(0xFFFFFF));
  draw_text(c, *f.sans, 9, 8, 28, "drawn as brightness; contours at F = 1/8 ... 8", hex(0xC8C0E8));
  caption(c, f, "Metaballs 1: the field of five balls, a slice at z = 0");
  return c;
}

Canvas meta_threshold(const Fonts& f) {
  Canvas c(picture_w, picture_h);
  for (int y = 0; y < image_h; ++y)
    for (int x = 0; x < picture_w; ++x) {
      // 4 x 4 samples of the test f >= 1 give a smooth edge.
      int inside = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) inside += field(x + (i + 0.5) / 4, y + (j + 0.5) / 4, 0) >= 1.0;
      c.set(x, y, mix(hex(0x000000), hex(0xFFFFFF), inside / 16.0));
    }
  // Each ball on its own: the circle |p - c| = r, dashed, shows how the field joins them.
  for (const Ball& b : balls)
    for (int k = 0; k < 48; k += 2) {
      // The circle is cut into 48 arcs of 7.5 degrees and k skips every second one, which leaves
      // 24 dashes.
      const double a0 = k * M_PI / 24, a1 = (k + 1) * M_PI / 24;
      paint(c,
            line_mask(c.w, c.h, b.x + b.r * std::cos(a0), b.y + b.r * std::sin(a0),
                      b.x + b.r * std::cos(a1), b.y + b.r * std::sin(a1), 1.0),
            0, 0, hex(0xE03030), 0.9);
    }
  mark_centres_dark(c);
  draw_text(c, *f.sans_bold, 10, 8, 16, "white where F(x, y) \u2265 T = 1", hex(0xFFFFFF));
  draw_text(c, *f.sans, 9, 8, 28, "dashed: each ball alone, a circle of radius r", hex(0xFF6060));
  caption(c, f, "Metaballs 2: the threshold surface f = 1");
  return c;
}

Canvas meta_shaded(const Fonts& f) {
  // The cheap 2-D shading of the article: the normal from central differences of the field and
  // a constant z, a light from the top left. The field is taken as 1 - 1/F, which has the same
  // surface and stays smooth towards the centres, where F itself runs off to infinity.
  Canvas c(picture_w, picture_h);
  const V3 light = norm({-0.55, -0.6, 0.6});
  const V3 view = {0, 0, 1};
  // Sets how fast the normals tilt: smaller makes the balls look steeper. For a lone ball of
  // radius 34 at z = 0 the difference at the rim is 4 / 34, about 0.118, against 0.06 here, a tilt
  // of some 63 degrees. Being above zero, it also keeps norm() defined where the field is level.
  const double nz = 0.06;
  auto clamped = [](double x, double y) { return 1.0 - 1.0 / std::max(field(x, y, 0), 1e-6); };
  for (int y = 0; y < image_h; ++y)
    for (int x = 0; x < picture_w; ++x) {
      Rgb sum{};
      for (int s = 0; s < 4; ++s) {
        // Four samples per pixel, at 0.25 and 0.75 in each direction; s % 2 picks the column and s
        // / 2 the row.
        const double px = x + 0.25 + 0.5 * (s % 2), py = y + 0.25 + 0.5 * (s / 2);
        Rgb col = mix(hex(0x141828), hex(0x06080E), py / 187.0);
        if (field(px, py, 0) >= 1.0) {
          // Left minus right and upper minus lower make the normal point towards the falling
          // field, out of the ball.
          const V3 n = norm({clamped(px - 1, py) - clamped(px + 1, py),
                             clamped(px, py - 1) - clamped(px, py + 1), nz});
          const double shade = std::max(0.0, dot(n, light));
          const V3 reflected = n * (2 * dot(n, light)) - light;
          const double rules = std::pow(std::max(0.0, dot(reflected, view)), 30);
          col = add(scale(hex(0xB4C0D8), 0.10 + 0.9 * shade), scale(hex(0xFFFFFF), 0.9 * rules));
        }
        // Clamping each sample before averaging stops one overbright highlight from outweighing
        // its three neighbours at an edge.
        sum = add(sum, scale(clamp(col), 0.25));
      }
      c.set(x, y, sum);
    }
  draw_text(c, *f.sans_bold, 10, 8, 16, "n = (F(x-1,y) - F(x+1,y), F(x,y-1) - F(x,y+1), nz)",
            hex(0xFFFFFF));
  draw_text(c, *f.sans, 9, 8, 28,
            "shade = max(0, n\u00B7L), plus a highlight; light from the top left", hex(0xC8D0E8));
  caption(c, f, "Metaballs 3: the shaded balls");
  return c;
}

// ---- Shadows ---------------------------------------------------------------------------------

// A floor, a back wall, a sphere, a box and a column, under one point light.
struct Hit {
  // Serves as both result and limit: a shape accepts a hit only when it is nearer than t, then
  // overwrites all three fields. A caller may preset t to bound the search.
  double t = 1e30;
  V3 n;
  Rgb albedo;
};

// Solves t^2 + 2bt + cc = 0, which holds only for a d of unit length. Only the nearer root is
// tried, so a ray starting inside the sphere misses it. From z = -5 towards a unit sphere at the
// origin, b = -5, cc = 24 and disc = 1 give t = 4.
bool sphere(V3 o, V3 d, V3 c, double r, Hit& h, Rgb albedo) {
  const V3 oc = o - c;
  const double b = dot(oc, d), cc = dot(oc, oc) - r * r, disc = b * b - cc;
  if (disc < 0) return false;
  const double t = -b - std::sqrt(disc);
  if (t <= 1e-4 || t >= h.t) return false;
  h.t = t;
  h.n = norm(o + d * t - c);
  h.albedo = albedo;
  return true;
}

// Cuts the ray with the three pairs of parallel faces: t0 is the last entry, t1 the first exit,
// and the ray hits only if it enters all three before leaving one. The axis of the last entry
// gives the normal.
bool box(V3 o, V3 d, V3 lo, V3 hi, Hit& h, Rgb albedo) {
  double t0 = -1e30, t1 = 1e30;
  int axis = 0;
  double sign = 1;
  const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, ls[3] = {lo.x, lo.y, lo.z},
               hs[3] = {hi.x, hi.y, hi.z};
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces never crosses them; it either runs between them, and
    // the pair sets no limit, or misses the box.
    if (std::abs(ds[a]) < 1e-12) {
      if (os[a] < ls[a] || os[a] > hs[a]) return false;
      continue;
    }
    double ta = (ls[a] - os[a]) / ds[a], tb = (hs[a] - os[a]) / ds[a];
    double s = -1;
    // A ray normally enters by the low face, with normal -1; a swap means it travels down the axis
    // and enters by the high face, with normal +1.
    if (ta > tb) std::swap(ta, tb), s = 1;
    if (ta > t0) t0 = ta, axis = a, sign = s;
    t1 = std::min(t1, tb);
  }
  // The test on t0 also drops boxes behind the origin and a box the ray starts in.
  if (t0 > t1 || t0 <= 1e-4 || t0 >= h.t) return false;
  h.t = t0;
  h.n = {axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
  h.albedo = albedo;
  return true;
}

bool plane_y(V3 o, V3 d, double y, Hit& h) {
  if (std::abs(d.y) < 1e-9) return false;
  const double t = (y - o.y) / d.y;
  if (t <= 1e-4 || t >= h.t) return false;
  h.t = t;
  h.n = {0, 1, 0};
  const V3 p = o + d * t;
  // Floor rather than truncation keeps the squares on both sides of zero apart. At x = -0.5, z =
  // 0.5 the sum is -1, whose remainder is -1, not 0, so the square is dark.
  const bool check =
      (static_cast<int>(std::floor(p.x)) + static_cast<int>(std::floor(p.z))) % 2 == 0;
  h.albedo = check ? hex(0xC8C0B0) : hex(0x8C8478);
  return true;
}

bool plane_z(V3 o, V3 d, double z, Hit& h) {
  if (std::abs(d.z) < 1e-9) return false;
  const double t = (z - o.z) / d.z;
  if (t <= 1e-4 || t >= h.t) return false;
  h.t = t;
  // The wall's normal faces lower z, the side where the camera and the light stand.
  h.n = {0, 0, -1};
  h.albedo = hex(0x6C84B0);
  return true;
}

bool trace(V3 o, V3 d, Hit& h) {
  bool any = false;
  // The |= evaluates every call; a short-circuiting || would stop at the first shape hit, though a
  // later one may be nearer.
  any |= plane_y(o, d, 0, h);
  any |= plane_z(o, d, 6, h);
  any |= sphere(o, d, {-1.3, 1.1, 2.0}, 1.1, h, hex(0xE04848));
  any |= box(o, d, {0.5, 0, 1.2}, {1.9, 1.4, 2.6}, h, hex(0x48B0E0));
  any |= box(o, d, {-3.6, 0, 3.6}, {-3.0, 2.8, 4.2}, h, hex(0xE8C050));
  return any;
}

const V3 light_pos = {-5.5, 6.0, 0.5};

// Pass is 1 (ambient only), 2 (stencil of the shadow volume over the ambient scene) or 3 (the
// lit pass added where the stencil is 0).
Rgb shade_shadow(V3 o, V3 d, int pass) {
  Hit h;
  if (!trace(o, d, h)) return hex(0x101018);
  const V3 p = o + d * h.t;
  const Rgb ambient = scale(h.albedo, 0.22);
  const V3 to_light = light_pos - p;
  const double dist = std::sqrt(dot(to_light, to_light));
  const V3 l = to_light * (1.0 / dist);
  Hit blocker;
  // Limits the search to the stretch before the light, so things beyond it, such as the wall, cast
  // no shadow.
  blocker.t = dist;
  // Starting a little off the surface keeps rounding from making the surface shadow itself.
  const bool in_volume = trace(p + h.n * 1e-3, l, blocker);  // inside the shadow volume: stencil 1
  if (pass == 1) return ambient;
  if (pass == 2) return in_volume ? hex(0x000000) : hex(0xFFFFFF);
  if (in_volume) return ambient;
  const double diffuse = std::max(0.0, dot(h.n, l));
  // The view ray d runs from the eye to the surface, so it is negated to point back at the eye.
  const V3 half = norm(l + d * -1.0);
  const double rules = std::pow(std::max(0.0, dot(h.n, half)), 30) * 0.35;
  return add(ambient, add(scale(h.albedo, 0.85 * diffuse), scale(hex(0xFFF4E0), rules)));
}

Canvas shadow_scene(const Fonts& f, int pass) {
  Canvas c(picture_w, picture_h);
  const V3 eye = {0.4, 2.8, -4.6};
  const V3 forward = norm(V3{-0.3, 0.9, 2.4} - eye);
  // Level and at right angles to forward; this needs a camera that does not look straight up or
  // down. The cross product below then gives an up of unit length.
  const V3 right = norm({forward.z, 0, -forward.x});
  const V3 up = {forward.y * right.z - forward.z * right.y,
                 forward.z * right.x - forward.x * right.z,
                 forward.x * right.y - forward.y * right.x};
  for (int y = 0; y < image_h; ++y)
    for (int x = 0; x < picture_w; ++x) {
      Rgb sum{};
      for (int s = 0; s < 4; ++s) {
        // Both axes are divided by 200, so pixels stay square; u runs from about -0.8 to 0.8
        // across the 320 columns.
        const double u = (x + 0.25 + 0.5 * (s % 2) - picture_w / 2.0) / 200.0;
        // Turned over because rows count downwards while v grows upwards; image_h centres the view
        // above the caption.
        const double v = (image_h / 2.0 - (y + 0.25 + 0.5 * (s / 2))) / 200.0;
        sum = add(sum,
                  scale(clamp(shade_shadow(eye, norm(forward + right * u + up * v), pass)), 0.25));
      }
      c.set(x, y, sum);
    }
  const char* titles[3] = {"pass 1: ambient only", "pass 2: count buffer (stencil)",
                           "pass 3: lit colour where count = 0"};
  // The title is black in pass 2 because unshadowed surfaces are white there.
  draw_text(c, *f.sans_bold, 10, 8, 16, titles[pass - 1],
            pass == 2 ? hex(0x000000) : hex(0xFFFFFF));
  const char* captions[3] = {"Shadows 1: pass 1, the scene in ambient light only",
                             "Shadows 2: the shadow pass, black where count <> 0",
                             "Shadows 3: the combined result"};
  caption(c, f, captions[pass - 1]);
  return c;
}

// ---- Specular highlights ---------------------------------------------------------------------

Canvas spec_scene(const Fonts& f, int part) {
  Canvas c(picture_w, picture_h);
  // Points towards the light. Here y grows downwards and the viewer is on the negative z side, so
  // this is up, to the left and in front.
  const V3 light = norm({-0.6, -0.8, -0.9});
  const V3 view = {0, 0, -1};
  const int exponents[3] = {5, 50, 500};
  const Rgb colours[3] = {hex(0xD04040), hex(0x40A048), hex(0x3C64D0)};
  for (int y = 0; y < image_h; ++y)
    for (int x = 0; x < picture_w; ++x) {
      Rgb sum{};
      for (int s = 0; s < 4; ++s) {
        const double px = x + 0.25 + 0.5 * (s % 2), py = y + 0.25 + 0.5 * (s / 2);
        Rgb col = part == 2 ? hex(0x000000) : mix(hex(0x202434), hex(0x0C0E16), py / 187.0);
        for (int k = 0; k < 3; ++k) {
          const double cx = 60 + 100 * k, cy = 86, r = 44;
          const double dx = (px - cx) / r, dy = (py - cy) / r, d2 = dx * dx + dy * dy;
          // Beyond the disc there is no sphere, and the root below would be of a negative number.
          if (d2 > 1) continue;
          // The disc position fixes x and y of the unit normal and the root supplies z, negative
          // to face the viewer: dx = 0.5, dy = 0 gives z of about -0.87.
          const V3 n = {dx, dy, -std::sqrt(1 - d2)};
          const double diffuse = std::max(0.0, dot(n, light));
          const V3 reflected = n * (2 * dot(n, light)) - light;  // R = 2 (N.L) N - L
          // The side turned from the light gets no highlight. Higher exponents narrow the spot:
          // where R.V is 0.95, the results are about 0.77, 0.08 and practically 0 for 5, 50 and
          // 500.
          const double rules =
              diffuse > 0 ? std::pow(std::max(0.0, dot(reflected, view)), exponents[k]) : 0.0;
          const Rgb d = scale(colours[k], 0.12 + 0.88 * diffuse);
          const Rgb sp = scale(hex(0xFFFFFF), rules);
          col = part == 1 ? d : part == 2 ? sp : add(d, sp);
        }
        sum = add(sum, scale(clamp(col), 0.25));
      }
      c.set(x, y, sum);
    }
  for (int k = 0; k < 3; ++k)
    draw_text_centred(c, *f.sans_bold, 10, 60 + 100 * k, 150, "n = " + std::to_string(exponents[k]),
                      hex(0xE8E8F0));
  const char* titles[3] = {"diffuse: max(0, N\u00B7L)",
                           "specular: max(0, R\u00B7V)\u207F, R = 2(N\u00B7L)N - L",
                           "ambient + diffuse \u00D7 colour + specular"};
  draw_text(c, *f.sans_bold, 10, 8, 16, titles[part - 1], hex(0xFFFFFF));
  const char* captions[3] = {"Specular 1: Lambert diffuse only",
                             "Specular 2: the specular term alone",
                             "Specular 3: combined, with highlights"};
  caption(c, f, captions[part - 1]);
  return c;
}

}  // namespace

// Any n other than 1 or 2 gives the shaded picture.
Picture draw_meta(const Fonts& f, int n) {
  const Canvas c = n == 1 ? meta_field(f) : n == 2 ? meta_threshold(f) : meta_shaded(f);
  return quantize(c, {}, 0.6);
}

// n must be 1 to 3, since shadow_scene uses n - 1 as an index into its titles and captions.
Picture draw_shadow(const Fonts& f, int n) { return quantize(shadow_scene(f, n), {}, 0.6); }

// The same range holds here: n - 1 indexes the titles and captions in spec_scene.
Picture draw_spec(const Fonts& f, int n) { return quantize(spec_scene(f, n), {}, 0.6); }

}  // namespace pictures
