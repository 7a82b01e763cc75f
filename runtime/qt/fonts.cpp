#include "runtime/qt/fonts.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>

#include "runtime/font_request.h"

namespace viewer {
namespace {

// The default font has to draw Chinese, as every button caption is Chinese;
// 12 pixels is the usual size of a Chinese interface font.
const char* const kDefaultFace = "Noto Sans CJK SC";
constexpr int kDefaultPixels = 12;

// The face a record's character set falls back on when neither its face nor
// a stand-in for it is installed.
const char* const kSimplifiedChineseFace = "Noto Sans CJK SC";

struct StandIn {
    const char* face;
    const char* stand_in;
};

// The weight and size still come from the record, so the cartoon face's
// stand-in is drawn bold because its record asks for 700.
const StandIn kStandIns[] = {
    {"宋体", "Noto Serif CJK SC"},
    {"Arial", "Liberation Sans"},
    {"方正卡通简体", "Noto Sans CJK SC"},
};

QFont::StyleHint style_hint(FontFamily family) {
    switch (family) {
        case FontFamily::roman: return QFont::Serif;
        case FontFamily::swiss: return QFont::SansSerif;
        case FontFamily::modern: return QFont::Monospace;
        case FontFamily::script: return QFont::Cursive;
        case FontFamily::decorative: return QFont::Decorative;
        case FontFamily::any: break;
    }
    return QFont::AnyStyle;
}

// The record's face first, then whatever stands in for it, then a face for
// its script.  The substitutes are named here as well because Qt tries every
// listed family before it looks at any family's substitutes.
QStringList families(const FontRequest& request) {
    QStringList list{QString::fromStdString(request.face)};
    list += QFont::substitutes(list.front());
    if (request.script == FontScript::simplified_chinese) list += kSimplifiedChineseFace;
    return list;
}

// A positive record height is the whole cell, ascent plus descent, whereas Qt
// sizes a font by its em; the face's own proportions convert one to the other.
int em_for_cell(QFont font, int cell) {
    font.setPixelSize(cell);
    const qreal cell_at_em = QFontMetricsF(font).height();
    if (cell_at_em <= 0) return cell;
    return std::max(1, static_cast<int>(std::lround(cell * cell / cell_at_em)));
}

}  // namespace

void install_fonts() {
    for (const StandIn& entry : kStandIns)
        QFont::insertSubstitution(QString::fromUtf8(entry.face), QString::fromUtf8(entry.stand_in));
    QFont default_font(kDefaultFace);
    default_font.setPixelSize(kDefaultPixels);
    QApplication::setFont(default_font);
}

QFont make_font(const FontRecord* record) {
    QFont font = QApplication::font();
    if (record == nullptr) return font;
    const FontRequest request = read_font_record(*record);
    font.setFamilies(families(request));
    font.setStyleHint(style_hint(request.family));
    font.setWeight(static_cast<QFont::Weight>(request.weight));
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStrikeOut(request.strike_out);
    if (request.pitch != FontPitch::any) font.setFixedPitch(request.pitch == FontPitch::fixed);
    if (request.height_kind == FontHeight::em_pixels) font.setPixelSize(request.pixels);
    if (request.height_kind == FontHeight::cell_pixels) font.setPixelSize(em_for_cell(font, request.pixels));
    return font;
}

}  // namespace viewer
