#pragma once
// The carousel page builder: a script's slides laid out as design pages in one of four looks,
// styled by the brand. One page per slide (a hook, points, a call to action); the point pages'
// type sizes are evened out in a second pass. Pure: any thread (the sheet previews on workers),
// though measuring text needs the Qt GUI application to exist.
//
// Lengths are page points on pages 1080 wide: u = page width / 1080, and F the shape factor
// (1 portrait, 1.06 tall, 0.86 square) that scales the looks' type.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/CarouselScript.h"
#include "model/CarouselValues.h"
#include "model/Design.h"
#include "model/Effects.h"
#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/RGBA.h"
#include "model/TextStyle.h"

namespace pelmora::Carousel {

// The five colours of a carousel.
struct Palette {
    RGBA primary;    // the brand's main colour
    RGBA onPrimary;  // text on primary
    RGBA paper;      // the page background
    RGBA ink;        // text on paper
    RGBA accent;     // highlights on paper

    static Palette derive(CarouselLook look, const CarouselBrand& brand);
    bool operator==(const Palette&) const = default;
};

// What a page is: the hook (the first), a point (with its page index) or the close (the last
// of two or more).
struct Role {
    enum class Kind { hook, point, close };
    Kind kind = Kind::hook;
    int index = 0;  // points only

    static Role hook() { return {Kind::hook, 0}; }
    static Role point(int index) { return {Kind::point, index}; }
    static Role close() { return {Kind::close, 0}; }
    bool isPoint() const { return kind == Kind::point; }
    bool operator==(const Role&) const = default;
};

// Upper limits of the fitted title and body sizes on point pages (the second pass).
struct Caps {
    double title = 0;
    double text = 0;
};

// A style whose size makes the text fit, and the height of its block at that size.
struct FittedText {
    TextStyle style;
    double height = 0;
    int steps = 0;  // sizes measured on the way
};

// One page under construction; a look's layout fills it.
struct Builder {
    Size size;
    CarouselShape shape = CarouselShape::portrait;
    CarouselBrand brand;
    Palette palette;
    int index = 0;
    int count = 1;
    Role role;
    CarouselScript::Slide slide;
    std::optional<Caps> caps;
    Fill background = Fill::color(RGBA{1, 1, 1, 1});
    std::vector<Layer> layers;  // bottom to top

    enum class Cap { title, text };

    double unit() const { return size.width / 1080; }
    // The shape factor of the looks' type sizes.
    double shapeFactor() const;
    bool isLastPage() const { return index + 1 == count; }
    // Whether the slide's body, trimmed of white space and line breaks, has words.
    bool hasBody() const;

    // The content area inside the margins, by shape.
    Rect safeRect() const;
    // The lowest y for content above the footer row.
    double contentBottom() const;
    // The brand's body font, else its heading font, else "Avenir Next".
    std::string bodyFont() const;
    // The style with its size held to the cap on point pages of the second pass.
    TextStyle capped(TextStyle style, Cap cap) const;

    // Shared pieces; each appends its layers.
    void addRectangle(const std::string& name, const Fill& fill, const Rect& frame,
                      double cornerRadius, const std::optional<ShadowEffect>& shadow = {});
    void addProgress(const RGBA& track, const RGBA& bar);
    void addFooter(bool showHandle, const RGBA& handleColor, const RGBA& discColor,
                   const RGBA& arrowColor);
    // The logo picture at (x, y), `height` tall unless 0.6 of the safe width holds it
    // narrower; returns its actual height.
    double addLogo(const CarouselPhoto& logo, double x, double y, double height);
    void addButton(const std::string& label, double x, double y, const RGBA& buttonColor,
                   const RGBA& labelColor);
    // A text layer at (x, y) `width` wide and as tall as its text; returns that height.
    double addText(const std::string& name, const std::string& text, const TextStyle& style,
                   double x, double y, double width);
    // An arrow-line shape filled and stroked in one colour.
    void addArrow(const std::string& name, const RGBA& color, double strokeWidth,
                  const Rect& frame);

    // The four looks.
    void layoutBold();
    void layoutEditorial();
    void layoutNotes();
    void layoutPhoto(const std::optional<CarouselPhoto>& photo);
};

// A text style of the looks: leading, no stroke, no highlight, a plain colour.
TextStyle makeStyle(const std::string& font, FontWeight weight, double size, const RGBA& color,
                    double letterSpacing, double lineHeight,
                    TextAlign alignment = TextAlign::leading);

// The pages of a carousel, one per slide in order; none without slides.
std::vector<Design> makeProject(const std::vector<CarouselScript::Slide>& slides,
                                CarouselLook look, CarouselShape shape,
                                const CarouselBrand& brand,
                                const std::vector<CarouselPhoto>& photos);

// Page names: "Hook", "Call to action", or the point's index, " · " and its first four
// title words ("Point n" without words).
std::string pageName(const CarouselScript::Slide& slide, const Role& role);
// Seconds on screen: words / 3 + 1.2, at least 2.4 (hook) or 2.8, at most 7.
double pageDuration(const CarouselScript::Slide& slide, const Role& role);
// The text split at spaces and line breaks, empty pieces dropped.
std::vector<std::string> splitWords(std::string_view text);
// The size of the first layer named `name` of every point page, where it is text.
std::vector<double> fontSizes(std::string_view name,
                              const std::vector<std::pair<Builder, Role>>& pairs);

// The style shrunk in steps of 6 % until the text fits `maxHeight` (not below `floor`) and its
// three longest words each fit `width` (not below 0.55 x floor).
FittedText fitText(const std::string& text, const TextStyle& style, double width,
                   double maxHeight, double floor);
// The unit crop of a picture that fills a frame, centred.
Rect aspectFillCrop(double pictureWidth, double pictureHeight, double frameWidth,
                    double frameHeight);

// The default name of a project made from these slides: the first title's first sentence (of
// 12 characters or more), at most 60 characters, or "Carousel".
std::string projectName(const std::vector<CarouselScript::Slide>& slides);

}  // namespace pelmora::Carousel
