/*
 * Turns an art's JSON into SVG text, shape by shape, in the art's own numbers. One walk over the
 * shapes fills two buffers: gradient definitions and drawn elements, linked by generated ids. The
 * document is put together only after that walk, because the definitions stand before the elements
 * that use them yet are known only once each shape has been written. The built art supplies
 * nothing but its bounds, which frame the picture; geometry and colours come from the JSON.
 */
#include "platform/render/vector_art_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/core/registry.h"

namespace ink {

namespace {

// Four significant digits, so 0.123456 becomes 0.1235. Values under a millionth in size are
// written as plain 0, which also keeps "-0" out when a zero is negated.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(std::abs(v) < 1e-6f ? 0.0f : v));
    return buf;
}

// Starts from opaque black; problems met while reading go to a local list and are dropped here.
Color colorOf(const Json& j) {
    Color c{0, 0, 0, 1};
    std::vector<std::string> errors;
    ReadContext at{"", "", &errors};
    FieldCodec<Color>::read(c, j, at);
    return c;
}

// Clamping before scaling keeps each channel at two digits, so the text fits the buffer: 0.5 gives
// 127.5, rounds to 128 and prints as 80. Alpha is left out; paint writes it separately.
std::string hex(Color c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

// Anything but an array of exactly two gives the fallback, a null from a missing key included.
Vec2 vec(const Json& j, Vec2 fallback = {}) {
    return j.is_array() && j.size() == 2 ? Vec2{j[0].get<float>(), j[1].get<float>()} : fallback;
}

std::string pointList(const Json& points) {
    std::string out;
    for (const Json& p : points) {
        Vec2 v = vec(p);
        if (!out.empty()) out += ' ';
        out += num(v.x) + "," + num(v.y);
    }
    return out;
}

class SvgWriter {
  public:
    // `role` is "fill" or "stroke": solid colours carry their alpha as an opacity.
    std::string paint(const Json& j, const char* role) {
        if (!j.is_object()) {
            Color c = colorOf(j);
            return std::string(role) + "=\"" + hex(c) + "\"" +
                   (c.a < 1 ? std::string(" ") + role + "-opacity=\"" + num(c.a) + "\"" : "");
        }
        // A fresh id per call, so a fill and an outline that both use gradients never share one.
        std::string id = std::string("g") + std::to_string(++gradients_);
        bool linear = j.value("gradient", "") == "linear";
        if (linear) {
            // With userSpaceOnUse the points are in the shape's own coordinates, not fractions of
            // its box, and turn with the shape's rotation.
            Vec2 a = vec(j["from"]), b = vec(j["to"]);
            defs_ << "<linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\"" << num(a.x)
                  << "\" y1=\"" << num(a.y) << "\" x2=\"" << num(b.x) << "\" y2=\"" << num(b.y) << "\">";
        } else {
            Vec2 c = vec(j.value("center", Json()));
            defs_ << "<radialGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" cx=\"" << num(c.x)
                  << "\" cy=\"" << num(c.y) << "\" r=\"" << num(j.value("radius", 1.0f)) << "\">";
        }
        // A stop is a pair: its offset first, then its colour.
        for (const Json& stop : j["stops"]) {
            Color c = colorOf(stop[1]);
            defs_ << "<stop offset=\"" << num(stop[0].get<float>()) << "\" stop-color=\"" << hex(c) << "\""
                  << (c.a < 1 ? std::string(" stop-opacity=\"") + num(c.a) + "\"" : "") << "/>";
        }
        defs_ << (linear ? "</linearGradient>" : "</radialGradient>") << "\n";
        return std::string(role) + "=\"url(#" + id + ")\"";
    }

    // Begins with a space so callers can append it straight after the fill; empty when the shape
    // has no outline.
    std::string outline(const Json& shape) {
        if (!shape.contains("outline")) return "";
        const Json& o = shape["outline"];
        return std::string(" ") + paint(o["color"], "stroke") + " stroke-width=\"" +
               num(o.value("width", 0.0f)) + "\" stroke-linejoin=\"round\"";
    }

    // Turns about the shape's own centre. The group's y flip makes a positive angle
    // counter-clockwise on screen: 90 takes +x to +y, which is up.
    static std::string rotation(const Json& shape, Vec2 c) {
        float deg = shape.value("rotation", 0.0f);
        return deg == 0
                   ? ""
                   : std::string(" transform=\"rotate(") + num(deg) + " " + num(c.x) + " " + num(c.y) + ")\"";
    }

    // Keys read with [] must be present, as the JSON is const here and they have no default. A
    // type not listed adds no element.
    void shape(const Json& s) {
        const std::string type = s.value("type", "");
        const std::string fill = s.contains("fill") ? paint(s["fill"], "fill") : "fill=\"none\"";
        Vec2 c = vec(s.value("center", Json()));
        if (type == "circle") {
            body_ << "<circle cx=\"" << num(c.x) << "\" cy=\"" << num(c.y) << "\" r=\""
                  << num(s.value("radius", 0.0f)) << "\" " << fill << outline(s) << "/>\n";
        } else if (type == "ellipse") {
            Vec2 r = vec(s["radii"]);
            body_ << "<ellipse cx=\"" << num(c.x) << "\" cy=\"" << num(c.y) << "\" rx=\"" << num(r.x)
                  << "\" ry=\"" << num(r.y) << "\"" << rotation(s, c) << " " << fill << outline(s) << "/>\n";
        } else if (type == "rect" || type == "roundedRect") {
            // SVG places a rectangle by its corner, the art by its centre: centre (2,1) with size
            // (4,2) starts at (0,0).
            Vec2 size = vec(s["size"]);
            float radius = type == "roundedRect" ? s.value("radius", 0.0f) : 0.0f;
            body_ << "<rect x=\"" << num(c.x - size.x / 2) << "\" y=\"" << num(c.y - size.y / 2)
                  << "\" width=\"" << num(size.x) << "\" height=\"" << num(size.y) << "\" rx=\""
                  << num(radius) << "\"" << rotation(s, c) << " " << fill << outline(s) << "/>\n";
        } else if (type == "polygon") {
            body_ << "<polygon points=\"" << pointList(s["points"]) << "\" " << fill << outline(s) << "/>\n";
        } else if (type == "stroke") {
            // A pen of varying width becomes one of its mean width; the outline goes underneath.
            float width = s.value("width", 0.0f);
            // Width 4 with endWidth 2 draws at 3; without endWidth the width stays as it is.
            float mean = (width + s.value("endWidth", width)) / 2;
            const char* element = s.value("closed", false) ? "polygon" : "polyline";
            std::string pen = "fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
            if (s.contains("outline")) {
                const Json& o = s["outline"];
                // Wider by the outline on both sides: a mean of 3 with an outline of 0.5 gives 4,
                // leaving 0.5 visible along each edge once the pen is drawn over it.
                body_ << "<" << element << " points=\"" << pointList(s["points"]) << "\" " << pen << " "
                      << paint(o["color"], "stroke") << " stroke-width=\""
                      << num(mean + 2 * o.value("width", 0.0f)) << "\"/>\n";
            }
            // The fill colours the line itself, so it is painted as a stroke; black when there is
            // none.
            std::string ink = s.contains("fill") ? paint(s["fill"], "stroke") : "stroke=\"#000000\"";
            body_ << "<" << element << " points=\"" << pointList(s["points"]) << "\" " << pen << " " << ink
                  << " stroke-width=\"" << num(mean) << "\"/>\n";
        }
    }

    std::string document(const Json& doc, const VectorArt& art, int sizePx) {
        for (const Json& s : doc["shapes"]) shape(s);
        float scale = doc.value("scale", 1.0f);
        Vec2 size = art.max - art.min;
        // The longer side sets the square: 4 by 2 gives 4 / 0.94, about 4.255. The small floor
        // keeps the view box from having no size when the bounds are empty.
        float side = std::max({size.x, size.y, 1e-3f}) / 0.94f;  // the margin the window icon keeps
        Vec2 mid = (art.min + art.max) * 0.5f;
        std::ostringstream out;
        // The view box lies outside the flipped group, so the middle's y is negated here to match.
        // It also lies outside the scale, so the bounds must already include it.
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << sizePx << "\" height=\"" << sizePx
            << "\" viewBox=\"" << num(mid.x - side / 2) << " " << num(-mid.y - side / 2) << " " << num(side)
            << " " << num(side) << "\">\n";
        if (!defs_.str().empty()) out << "<defs>\n" << defs_.str() << "</defs>\n";
        // The art is y up; one flip here keeps every authored number as it is.
        out << "<g transform=\"scale(" << num(scale) << "," << num(-scale) << ")\">\n"
            << body_.str() << "</g>\n</svg>\n";
        return out.str();
    }

  private:
    // Elements keep the order of the shapes, so later ones paint over earlier ones.
    std::ostringstream defs_, body_;
    int gradients_ = 0;
};

}  // namespace

// A new writer per call, as its buffers and gradient count are never reset.
std::string vectorArtToSvg(const Json& doc, const VectorArt& art, int sizePx) {
    return SvgWriter().document(doc, art, sizePx);
}

}  // namespace ink
