#include "icon_drawing.h"

#include <vector>

namespace vorn::icon {

namespace {

constexpr int64_t kGrid = 256;
constexpr int64_t kSamples = 4;  // along each axis

struct Point {
    int64_t x;
    int64_t y;
};

struct Colour {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

struct Shape {
    enum class Kind { kRoundedRect, kCircle, kPolygon };
    Shape(Kind k, Colour c) : kind(k), colour(c) {}
    Kind kind;
    Colour colour;
    // Rounded rectangle [x0, x1) x [y0, y1) with corner radius r; circle
    // around (x0, y0) of radius r.
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, r = 0;
    // Convex polygon, clockwise on screen (y down).
    std::vector<Point> points;
};

Shape Rect(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Colour colour, int64_t radius = 0) {
    Shape shape(Shape::Kind::kRoundedRect, colour);
    shape.x0 = x0;
    shape.y0 = y0;
    shape.x1 = x1;
    shape.y1 = y1;
    shape.r = radius;
    return shape;
}

Shape Circle(int64_t cx, int64_t cy, int64_t radius, Colour colour) {
    Shape shape(Shape::Kind::kCircle, colour);
    shape.x0 = cx;
    shape.y0 = cy;
    shape.r = radius;
    return shape;
}

Shape Polygon(std::vector<Point> points, Colour colour) {
    Shape shape(Shape::Kind::kPolygon, colour);
    shape.points = std::move(points);
    return shape;
}

// A sample point is (px / scale, py / scale) in grid units; every test
// scales the shape instead of dividing.
bool Covers(const Shape& s, int64_t px, int64_t py, int64_t scale) {
    switch (s.kind) {
        case Shape::Kind::kCircle: {
            const int64_t dx = px - s.x0 * scale;
            const int64_t dy = py - s.y0 * scale;
            return dx * dx + dy * dy <= s.r * s.r * scale * scale;
        }
        case Shape::Kind::kRoundedRect: {
            if (px < s.x0 * scale || px >= s.x1 * scale || py < s.y0 * scale ||
                py >= s.y1 * scale) {
                return false;
            }
            // Inside the rectangle; in a corner square only inside its arc.
            const int64_t left = (s.x0 + s.r) * scale;
            const int64_t right = (s.x1 - s.r) * scale;
            const int64_t top = (s.y0 + s.r) * scale;
            const int64_t bottom = (s.y1 - s.r) * scale;
            const int64_t cx = px < left ? left : (px > right ? right : px);
            const int64_t cy = py < top ? top : (py > bottom ? bottom : py);
            const int64_t dx = px - cx;
            const int64_t dy = py - cy;
            return dx * dx + dy * dy <= s.r * s.r * scale * scale;
        }
        case Shape::Kind::kPolygon: {
            const size_t n = s.points.size();
            for (size_t i = 0; i < n; ++i) {
                const Point& a = s.points[i];
                const Point& b = s.points[(i + 1) % n];
                const int64_t cross = (b.x - a.x) * scale * (py - a.y * scale) -
                                      (b.y - a.y) * scale * (px - a.x * scale);
                if (cross < 0) {
                    return false;
                }
            }
            return n >= 3;
        }
    }
    return false;
}

// Renders the shapes, later ones over earlier ones, on a transparent square.
Image Render(const std::vector<Shape>& shapes, uint32_t size) {
    Image image;
    image.width = size;
    image.height = size;
    image.rgba.assign(size_t{size} * size * 4, 0);
    // Sample (i, j) of pixel (x, y) lies at ((2 (4x + i) + 1) / (8 size)) * 256.
    const int64_t scale = 2 * kSamples * int64_t{size};
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            uint32_t sumR = 0, sumG = 0, sumB = 0, covered = 0;
            for (int64_t j = 0; j < kSamples; ++j) {
                for (int64_t i = 0; i < kSamples; ++i) {
                    const int64_t px = (2 * (kSamples * x + i) + 1) * kGrid;
                    const int64_t py = (2 * (kSamples * y + j) + 1) * kGrid;
                    for (size_t k = shapes.size(); k-- > 0;) {
                        if (Covers(shapes[k], px, py, scale)) {
                            sumR += shapes[k].colour.r;
                            sumG += shapes[k].colour.g;
                            sumB += shapes[k].colour.b;
                            ++covered;
                            break;
                        }
                    }
                }
            }
            const size_t out = (size_t{y} * size + x) * 4;
            if (covered != 0) {
                image.rgba[out] = static_cast<uint8_t>((sumR + covered / 2) / covered);
                image.rgba[out + 1] = static_cast<uint8_t>((sumG + covered / 2) / covered);
                image.rgba[out + 2] = static_cast<uint8_t>((sumB + covered / 2) / covered);
                const uint32_t all = kSamples * kSamples;
                image.rgba[out + 3] = static_cast<uint8_t>((covered * 255 + all / 2) / all);
            }
        }
    }
    return image;
}

}  // namespace

Image DrawDocumentIcon(uint32_t size) {
    const Colour edge{96, 100, 112};
    const Colour paper{255, 255, 255};
    const Colour fold{206, 212, 222};
    const Colour ink{52, 101, 196};
    std::vector<Shape> shapes = {
        Polygon({{44, 12}, {172, 12}, {220, 60}, {220, 244}, {44, 244}}, edge),
        Polygon({{54, 22}, {166, 22}, {210, 66}, {210, 234}, {54, 234}}, paper),
        Polygon({{164, 14}, {218, 68}, {164, 68}}, edge),
        Polygon({{172, 30}, {202, 60}, {172, 60}}, fold),
    };
    for (int64_t line = 0; line < 5; ++line) {
        const int64_t top = 96 + 28 * line;
        shapes.push_back(Rect(80, top, line == 4 ? 150 : 184, top + 12, ink, 4));
    }
    return Render(shapes, size);
}

Image DrawFolderIcon(uint32_t size) {
    const Colour back{204, 150, 36};
    const Colour front{248, 200, 72};
    const Colour rim{180, 128, 28};
    const std::vector<Shape> shapes = {
        Rect(20, 40, 116, 92, back, 14),
        Rect(20, 64, 236, 220, back, 14),
        Rect(20, 100, 236, 220, rim, 14),
        Rect(24, 106, 232, 216, front, 12),
    };
    return Render(shapes, size);
}

Image DrawApplicationIcon(uint32_t size) {
    const Colour frame{40, 48, 70};
    const Colour title{34, 110, 210};
    const Colour body{232, 236, 242};
    const Colour sun{244, 180, 40};
    const Colour hill{64, 168, 96};
    const std::vector<Shape> shapes = {
        Rect(16, 28, 240, 228, frame, 18),
        Rect(26, 38, 230, 78, title, 10),
        Circle(210, 58, 9, Colour{230, 84, 70}),
        Circle(184, 58, 9, Colour{250, 210, 80}),
        Rect(26, 86, 230, 218, body, 6),
        Circle(80, 128, 22, sun),
        Polygon({{40, 210}, {110, 130}, {170, 210}}, hill),
        Polygon({{110, 210}, {170, 150}, {220, 210}}, Colour{40, 130, 80}),
    };
    return Render(shapes, size);
}

}  // namespace vorn::icon
