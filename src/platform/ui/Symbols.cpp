#include "platform/ui/Symbols.h"

#include <algorithm>

#include <QPainter>
#include <QString>

namespace pelmora {

const std::vector<std::pair<std::string_view, char32_t>>& symbolRegistry() {
    // Names of the interface, each with the Material Icons glyph closest in meaning.
    static const std::vector<std::pair<std::string_view, char32_t>> table = {
        // Toasts and status.
        {"info.circle.fill", 0xe88e},                // info
        {"checkmark.circle.fill", 0xe86c},           // check_circle
        {"exclamationmark.triangle.fill", 0xe002},   // warning
        {"sparkles", 0xe65f},                        // auto_awesome
        {"xmark.octagon.fill", 0xe000},              // error
        // Navigation and common actions.
        {"house", 0xe88a},                           // home
        {"house.fill", 0xe88a},
        {"chevron.left", 0xe5cb},
        {"chevron.right", 0xe5cc},
        {"chevron.down", 0xe5cf},
        {"chevron.up", 0xe5ce},                      // expand_less
        {"xmark", 0xe5cd},                           // close
        {"plus", 0xe145},                            // add
        {"plus.circle.fill", 0xe147},                // add_circle
        {"magnifyingglass", 0xe8b6},                 // search
        {"xmark.circle.fill", 0xe5c9},               // cancel
        {"nosign", 0xe14b},                          // block
        {"gearshape", 0xe8b8},                       // settings
        {"ellipsis", 0xe5d3},                        // more_horiz
        {"folder", 0xe2c7},
        {"trash", 0xe872},                           // delete
        {"pencil", 0xe3c9},                          // edit
        {"arrow.uturn.backward", 0xe166},            // undo
        {"arrow.uturn.forward", 0xe15a},             // redo
        {"arrow.triangle.2.circlepath", 0xe627},     // sync
        {"square.and.arrow.up", 0xe80d},             // share
        {"play.fill", 0xe037},                       // play_arrow
        {"pause.fill", 0xe034},                      // pause
        {"checkmark", 0xe5ca},                       // check
        {"person.crop.circle", 0xe853},              // account_circle
        {"photo", 0xe3f4},                           // image
        {"film", 0xe02c},                            // movie
        {"music.note", 0xe405},
        {"waveform", 0xe1b8},                        // graphic_eq
        {"mic", 0xe029},
        {"cube", 0xe9fe},                            // view_in_ar
        {"paintbrush", 0xe3ae},                      // brush
        {"wand.and.stars", 0xe663},                  // auto_fix_high
        {"star.square.on.square", 0xe8d0},           // stars
        {"paperclip", 0xe226},                       // attach_file
        {"paperclip.circle.fill", 0xe2bc},           // attachment
        {"scope", 0xe1b3},                           // gps_fixed
        {"square.stack.3d.up", 0xe53b},              // layers
        {"slider.horizontal.3", 0xe429},             // tune
        {"textformat", 0xe262},                      // text_fields
        {"character.textbox", 0xe264},               // title
        {"square.grid.2x2", 0xe9b0},                 // grid_view
        // The tools panel's launchers.
        {"bandage", 0xe3f3},                         // healing
        {"wand.and.rays", 0xe664},                   // auto_fix_normal
        {"photo.badge.plus", 0xe43e},                // add_photo_alternate
        // Create categories.
        {"heart.text.square", 0xe87d},               // favorite
        {"play.rectangle", 0xe1c4},                  // play_circle
        {"camera", 0xe412},                          // photo_camera
        {"printer", 0xe8ad},                         // print
        {"chart.bar.doc.horizontal", 0xe26b},        // bar_chart
        {"seal", 0xef76},                            // verified
        {"arrow.up.left.and.arrow.down.right", 0xf1ce},  // open_in_full
        {"square.and.arrow.down", 0xe2c4},           // file_download
        // Formats.
        {"iphone", 0xe32c},                          // smartphone
        {"square.grid.3x3", 0xe3ec},                 // grid_on
        {"photo.on.rectangle", 0xe413},              // photo_library
        {"rectangle.on.rectangle", 0xe3e0},          // filter_none
        {"rectangle.portrait", 0xe3c5},              // crop_portrait
        {"doc.richtext", 0xe873},                    // description
        {"bolt.horizontal", 0xea0b},                 // bolt
        {"play.square", 0xe04a},                     // video_library
        {"square", 0xe3c6},                          // crop_square
        {"rectangle", 0xe3c3},                       // crop_landscape
        {"pin", 0xf10d},                             // push_pin
        {"rectangle.inset.filled", 0xe051},          // web
        {"person.text.rectangle", 0xea67},           // badge
        {"doc.text", 0xef42},                        // article
        {"envelope", 0xe158},                        // mail
        // The montage: dock, transport and preview.
        {"film.stack", 0xe04a},                      // video_library
        {"backward.end.fill", 0xe045},               // skip_previous
        {"forward.end.fill", 0xe044},                // skip_next
        {"backward.frame.fill", 0xe5de},             // arrow_left
        {"forward.frame.fill", 0xe5df},              // arrow_right
        {"scribble.variable", 0xe155},               // gesture
        {"arrow.down.right.and.arrow.up.left", 0xf1cf},  // close_fullscreen
        {"photo.on.rectangle.angled", 0xe3b6},       // collections
        {"captions.bubble", 0xe01c},                 // closed_caption
        {"text.quote", 0xe244},                      // format_quote
        {"translate", 0xe8e2},                       // translate
        {"star", 0xe83a},                            // star_border
        {"star.fill", 0xe838},                       // star
        {"doc.on.doc", 0xe14d},                      // content_copy
        {"square.on.circle", 0xe574},                // category
        {"camera.filters", 0xe43b},                  // photo_filter
        {"rectangle.righthalf.inset.filled.arrow.right", 0xe915},  // compare_arrows
        {"paintbrush.pointed.fill", 0xe3ae},         // brush
        {"film.stack.fill", 0xe02c},                 // movie
        {"cube.transparent.fill", 0xe9fe},           // view_in_ar
        {"eye", 0xe8f4},                             // visibility
        // The timeline: track kinds and switches, playhead, markers and clip labels.
        {"square.on.square", 0xe3e0},                // filter_none
        {"camera.viewfinder", 0xe3b4},               // center_focus_strong
        {"eye.slash", 0xe8f5},                       // visibility_off
        {"speaker.wave.2", 0xe050},                  // volume_up
        {"speaker.slash.fill", 0xe04f},              // volume_off
        {"arrowtriangle.down.fill", 0xe5c5},         // arrow_drop_down
        {"bookmark.fill", 0xe866},                   // bookmark
        // The timeline's tools.
        {"scissors", 0xe14e},                        // content_cut
        {"arrow.left.to.line", 0xe5dc},              // first_page
        {"arrow.right.to.line", 0xe5dd},             // last_page
        {"snowflake", 0xeb3b},                       // ac_unit
        {"gauge.with.dots.needle.67percent", 0xe9e4},  // speed
        {"waveform.badge.minus", 0xe440},            // music_off
        {"diamond.fill", 0xead5},                    // diamond
        {"bookmark", 0xe867},                        // bookmark_border
        {"music.note.list", 0xe03d},                 // queue_music
        {"mic.fill", 0xe029},                        // mic
        {"stop.circle.fill", 0xef71},                // stop_circle
        {"magnet", 0xe259},                          // vertical_align_center
        {"minus.magnifyingglass", 0xe900},           // zoom_out
        {"plus.magnifyingglass", 0xe8ff},            // zoom_in
        {"arrow.left.and.right.square", 0xea10},     // fit_screen
        {"rectangle.3.group.fill", 0xe871},          // dashboard
        {"paintpalette", 0xe40a},                    // palette
        // The adjustment layers' kinds.
        {"sun.max", 0xe430},                                        // wb_sunny
        {"chart.bar", 0xe26b},                                      // bar_chart
        {"point.topleft.down.to.point.bottomright.curvepath", 0xe6e1},  // show_chart
        {"plusminus", 0xe3ca},                                      // exposure
        {"drop.triangle", 0xe3b7},                                  // color_lens
        {"scale.3d", 0xe427},                                       // tonality
        {"eyedropper.halffull", 0xe3b8},                            // colorize
        {"circle.righthalf.filled.inverse", 0xe891},                // invert_colors
        {"square.stack.3d.down.right", 0xe660},                     // auto_awesome_mosaic
        {"circle.lefthalf.striped.horizontal", 0xe3db},             // filter_b_and_w
        {"rectangle.fill.on.rectangle.angled.fill", 0xe3e9},        // gradient
        {"camera.aperture", 0xe3af},                                // camera
        {"cube.transparent", 0xe9fe},                // view_in_ar
        // The design canvas's context toolbar.
        {"circle.lefthalf.filled", 0xe91c},          // opacity
        {"arrow.left.and.right.righttriangle.left.righttriangle.right", 0xe3e8},  // flip
        {"lock.fill", 0xe897},                       // lock
        {"lock.open", 0xe898},                       // lock_open
        {"plus.square.on.square", 0xe14d},           // content_copy
        {"align.horizontal.center", 0xe00f},         // align_horizontal_center
        {"minus", 0xe15b},                           // remove
        {"bold", 0xe238},                            // format_bold
        {"italic", 0xe23f},                          // format_italic
        {"text.alignleft", 0xe236},                  // format_align_left
        {"text.aligncenter", 0xe234},                // format_align_center
        {"text.alignright", 0xe237},                 // format_align_right
        {"textformat.size", 0xe245},                 // format_size
        {"ellipsis.circle", 0xef64},                 // pending
        {"line.3.horizontal", 0xe91a},               // line_weight
        // The home screen's quick-start tiles.
        {"rectangle.split.3x1", 0xe8eb},             // view_carousel
        {"photo.badge.plus", 0xe43e},                // add_photo_alternate
        {"square.stack.3d.forward.dottedline", 0xea14},  // dynamic_feed
        // The photo editor's tiles and style cards.
        {"square.3.layers.3d", 0xe53b},              // layers
        {"square.3.layers.3d.down.right", 0xe53b},   // layers
        {"sparkle.magnifyingglass", 0xe663},         // auto_fix_high
        {"paintbrush.pointed", 0xe3ae},              // brush
        {"person.crop.rectangle", 0xe416},           // portrait
        {"eraser.line.dashed", 0xe664},              // auto_fix_normal
        {"arrow.uturn.backward.circle", 0xe8b3},     // restore
        {"circle.slash", 0xe14b},                    // block
        {"drop", 0xe798},                            // water_drop
        {"pencil.and.scribble", 0xe155},             // gesture
        {"circle.hexagongrid", 0xe3ea},              // grain
        {"bolt", 0xe3e7},                            // flash_on
        {"hand.raised", 0xe925},                     // pan_tool
        // The design workspace's dock and pages bar.
        {"rectangle.3.group", 0xe871},               // dashboard
        {"icloud.and.arrow.up", 0xe2c3},             // cloud_upload
        {"play.rectangle.on.rectangle", 0xe41b},     // slideshow
        {"text.bubble", 0xe0cb},                     // chat_bubble_outline
        {"doc.on.doc", 0xe14d},                      // content_copy
        {"arrow.up.left.and.down.right.and.arrow.up.right.and.down.left", 0xe56b},  // zoom_out_map
        // The layers and history panels.
        {"folder.fill", 0xe2c7},                     // folder
        {"arrow.turn.left.down", 0xe5d9},            // subdirectory_arrow_left
        {"circle.rectangle.filled.pattern.diagonalline", 0xe435},  // vignette
        {"rectangle.fill", 0xe047},                  // stop
        {"folder.badge.plus", 0xe2cc},               // create_new_folder
        {"square.stack.3d.down.forward", 0xe0b3},    // call_merge
        {"doc", 0xe24d},                             // insert_drive_file
        {"paintbrush.pointed", 0xe3ae},              // brush
        {"theatermask.and.paintbrush", 0xe243},      // format_paint
        {"arrow.up.and.down.and.arrow.left.and.right", 0xe89f},  // open_with
        {"crop", 0xe3be},
        {"circle.dashed", 0xe836},                   // radio_button_unchecked
        // The Pro panel's tool strip and liquify modes.
        {"cursorarrow", 0xe569},                     // near_me
        {"rectangle.dashed", 0xe3c2},                // crop_free
        {"lasso", 0xe155},                           // gesture
        {"wand.and.rays", 0xe663},                   // auto_fix_high
        {"eraser", 0xe664},                          // auto_fix_normal
        {"bandage", 0xe3f3},                         // healing
        {"circle.lefthalf.filled.righthalf.striped.horizontal", 0xe427},  // tonality
        {"hand.draw", 0xe913},                       // touch_app
        {"square.fill.and.line.vertical.and.square", 0xe3e9},  // gradient
        {"eyedropper", 0xe3b8},                      // colorize
        {"tornado", 0xe028},                         // loop
        {"water.waves", 0xe176},                     // waves
        // Settings.
        {"point.3.connected.trianglepath.dotted", 0xe335},  // device_hub
        {"internaldrive", 0xe1db},                   // storage
        {"info.circle", 0xe88f},                     // info_outline
        {"cloud", 0xe2bd},
        {"checkmark.seal.fill", 0xe8e8},             // verified_user
        // Uploads, pending generations and the project inspector.
        {"tray.and.arrow.down", 0xe168},             // move_to_inbox
        {"exclamationmark.triangle", 0xe002},        // warning
        {"chevron.up.chevron.down", 0xe5d7},         // unfold_more
        // The cut-out refinement panel.
        {"square.split.2x1", 0xe3b9},                // compare
        {"square.split.2x1.fill", 0xe949},           // vertical_split
        {"arrow.counterclockwise", 0xe042},          // replay
        // The clip inspector's beat card and subject buttons.
        {"metronome", 0xe01b},                       // av_timer
        {"viewfinder", 0xe3c2},                      // crop_free
        // The trend templates' symbols and the factory screen.
        {"arrow.left.arrow.right", 0xe8d4},          // swap_horiz
        {"questionmark.bubble", 0xe0c6},             // live_help
        // The 3D add panel's primitives and the workspace's quick starts.
        {"cube.fill", 0xe9fe},                       // view_in_ar
        {"circle.fill", 0xe3fa},                     // brightness_1
        {"circle.circle", 0xe837},                   // radio_button_checked
        {"cylinder.fill", 0xe1db},                   // storage
        {"cone.fill", 0xe86b},                       // change_history
        {"capsule.fill", 0xe9f6},                    // toggle_on
        {"square.fill", 0xe047},                     // stop
        {"heart.fill", 0xe87d},                      // favorite
        {"crown.fill", 0xea23},                      // emoji_events
        {"arrowshape.right.fill", 0xe5c8},           // arrow_forward
        {"rectangle.split.2x1", 0xe8ec},             // view_column
        {"3.circle", 0xe3d3},                        // filter_3
        {"photo.stack", 0xe413},                     // photo_library
        {"list.number", 0xe242},                     // format_list_numbered
        {"gearshape.2", 0xe8b9},                     // settings_applications
        {"gearshape.2.fill", 0xe8b9},                // settings_applications
        // The selection bars.
        {"minus.square", 0xe909},                    // indeterminate_check_box
        {"square.on.square.intersection.dashed", 0xe882},  // flip_to_front
        {"pentagon", 0xe86b},                        // change_history
        {"wand.and.stars.inverse", 0xe663},          // auto_fix_high
        {"drop.fill", 0xe798},                       // water_drop
        {"slider.horizontal.below.square.and.square.filled", 0xe429},  // tune
    };
    return table;
}

std::optional<char32_t> findSymbolGlyph(std::string_view name) {
    const auto& table = symbolRegistry();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (found == table.end()) return std::nullopt;
    return found->second;
}

QFont makeSymbolFont(double pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
    const auto glyph = findSymbolGlyph(name);
    if (!glyph || box.isEmpty()) return;
    painter.save();
    painter.setFont(makeSymbolFont(std::min(box.width(), box.height())));
    painter.setPen(color);
    const char32_t codepoint = *glyph;
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&codepoint, 1));
    painter.restore();
}

QPixmap makeSymbolPixmap(std::string_view name, const QColor& color, double side) {
    const qreal ratio = 2;
    const int whole = static_cast<int>(side);
    QPixmap pixmap(QSize(whole, whole) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, name, QRectF(0, 0, whole, whole), color);
    return pixmap;
}

}  // namespace pelmora
