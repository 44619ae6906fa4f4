#pragma once

#include <QImage>

// Side panel of the content windows, its button glyphs, and the web window's links bar.

QImage drawSidePanel();

enum class HomeCaption {
    FourCharacters, // "返回主页", the web and information windows
    TwoSpread,      // "返" and "回" set wide apart, the procedure window
};
// `sidePanel` supplies the ground, so the glyph blends into the panel behind the button.
QImage drawHomeGlyph(const QImage& sidePanel, HomeCaption caption);

QImage drawBackGlyph();
QImage drawHelpGlyph();

enum class PageStep { Up, Down };
QImage drawPageGlyph(PageStep step);
QImage drawLineGlyph(PageStep step);

enum class AutoScrollLook {
    Initial, // the layout's glyph, before the first touch
    Resting, // after the first touch has been answered
    Lit,     // during the second after a touch
};
QImage drawAutoScrollGlyph(AutoScrollLook look);

QImage drawLinksBar();
QImage drawNewsPortalGlyph();
