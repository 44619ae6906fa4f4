// artgen: draws the kiosk's artwork and deployment bitmaps.
//
//   artgen <assets-dir> <content-dir> [<banner-swf>]
//
// Everything is drawn from code, with no randomness, so that running it again on the same
// fonts gives the same files. Run under QT_QPA_PLATFORM=offscreen.

#include "ArtWriter.h"
#include "CatalogueArt.h"
#include "MenuArt.h"
#include "Painting.h"
#include "PanelArt.h"
#include "SwfBanner.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

namespace {

using Format = ArtWriter::Format;

// Failures here do not stop the run: no call's result is looked at, and main asks the writer for
// its errors once all pictures have been tried.
void writeAssets(ArtWriter& out) {
    out.save("menu_background.jpg", drawMenuBackground(), {1024, 768}, Format::Jpeg);

    // Drawn once and kept, because both home glyphs below are painted from this same image as well
    // as it being saved itself.
    const QImage sidePanel = drawSidePanel();
    out.save("side_panel.jpg", sidePanel, {95, 768}, Format::Jpeg);
    out.save("glyph_back.png", drawBackGlyph(), {90, 28}, Format::OpaquePng);
    out.save("glyph_home.png", drawHomeGlyph(sidePanel, HomeCaption::FourCharacters), {84, 80},
             Format::OpaquePng);
    out.save("glyph_home_return.png", drawHomeGlyph(sidePanel, HomeCaption::TwoSpread), {84, 80},
             Format::OpaquePng);
    out.save("glyph_page_up.png", drawPageGlyph(PageStep::Up), {86, 34}, Format::OpaquePng);
    out.save("glyph_page_down.png", drawPageGlyph(PageStep::Down), {84, 34}, Format::OpaquePng);
    out.save("glyph_line_up.png", drawLineGlyph(PageStep::Up), {58, 34}, Format::OpaquePng);
    out.save("glyph_line_down.png", drawLineGlyph(PageStep::Down), {58, 34}, Format::OpaquePng);
    out.save("glyph_autoscroll.png", drawAutoScrollGlyph(AutoScrollLook::Initial), {58, 35},
             Format::OpaquePng);
    out.save("glyph_help.png", drawHelpGlyph(), {90, 27}, Format::OpaquePng);

    out.save("links_bar.jpg", drawLinksBar(), {1024, 62}, Format::Jpeg);
    out.save("glyph_news_portal.png", drawNewsPortalGlyph(), {215, 30}, Format::OpaquePng);

    out.save("catalogue_banner_procedures.jpg", drawCatalogueBanner(Catalogue::Procedures),
             {781, 165}, Format::Jpeg);
    out.save("catalogue_banner_departments.jpg", drawCatalogueBanner(Catalogue::Departments),
             {777, 71}, Format::Jpeg);
    out.save("catalogue_background.jpg", drawCatalogueBackground(), {781, 629}, Format::Jpeg);
    out.save("return_icon.png", drawReturnIcon(), {35, 33}, Format::AlphaPng);
    out.save("keypad_logo.png", drawKeypadLogo(), {60, 38}, Format::AlphaPng);
}

// The same glyph as glyph_autoscroll.png at the same 58 x 35, in its two other looks, written as
// BMP through the content writer instead of the assets one.
void writeContentBitmaps(ArtWriter& out) {
    out.save("snap1.BMP", drawAutoScrollGlyph(AutoScrollLook::Resting), {58, 35}, Format::Bmp24);
    out.save("snap1r.BMP", drawAutoScrollGlyph(AutoScrollLook::Lit), {58, 35}, Format::Bmp24);
}

// Prints every error and returns true only when there were none, so an empty list counts as
// success.
bool reportErrors(const QStringList& errors, QTextStream& err) {
    for (const QString& e : errors) {
        err << "artgen: " << e << '\n';
    }
    return errors.isEmpty();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Both streams buffer their text and flush it when destroyed, so leave main by return: exit()
    // would skip these destructors and lose the messages.
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // The program's own name counts as one: 3 is the two directories alone, 4 adds the banner
    // file.
    if (args.size() != 3 && args.size() != 4) {
        err << "usage: artgen <assets-dir> <content-dir> [<banner-swf>]\n";
        return 2;
    }
    // Both faces are checked before a directory is made or a file written, so a missing font
    // leaves the disk as it was.
    for (const art::Face face : {art::Face::Sans, art::Face::Serif}) {
        if (!art::fontIsAvailable(face)) {
            // A substituted font would change every caption; better no pictures than wrong ones.
            err << "artgen: font \"" << art::familyName(face)
                << "\" is missing (Debian package fonts-noto-cjk)\n";
            return 1;
        }
    }
    const QDir assetsDir(args.at(1));
    const QDir contentDir(args.at(2));
    for (const QDir& dir : {assetsDir, contentDir}) {
        // mkpath also creates missing parent directories.
        if (!dir.exists() && !QDir().mkpath(dir.path())) {
            err << "artgen: cannot create " << dir.path() << '\n';
            return 1;
        }
    }

    ArtWriter assets(assetsDir);
    writeAssets(assets);
    ArtWriter content(contentDir);
    writeContentBitmaps(content);
    if (args.size() == 4) {
        // Uses the family name of a face the loop above has already found installed.
        content.saveBytes(args.at(3), makeBannerSwf(art::familyName(art::Face::Sans)));
    }

    // Each result is stored before the two are combined: calling reportErrors inside the && below
    // would leave the content errors unprinted whenever the assets had some.
    const bool assetsOk = reportErrors(assets.errors(), err);
    const bool contentOk = reportErrors(content.errors(), err);
    // Listed even after errors, on stdout, while the errors go to stderr: a failing run still
    // tells which files it did write.
    for (const QString& path : assets.written() + content.written()) {
        out << path << '\n';
    }
    return assetsOk && contentOk ? 0 : 1;
}
