/*
 * Gives a catalogue window its behaviour from a table of entries. A derived window lays out its
 * controls and then calls BuildCatalogue, which finds each entry's button by name and ties it to
 * EntryClick; that counts the opening and shows the page in Form3.
 */
#include "catalogue/CatalogueWindow.h"

#include "content/ContentWindow.h"
#include "content/ProcedureWindow.h"
#include "core/KioskMetrics.h"
#include "core/KioskSettings.h"
#include "ui/ClickFilter.h"
#include "ui/DisplayModeSwitch.h"
#include "ui/HandlerBoundary.h"
#include "ui/SpeedButton.h"

#include <QFileInfo>

CatalogueWindow::CatalogueWindow(Platform& platform, const QString& name,
                                 std::span<const Entry> entries)
    : KioskForm(platform, name, Placement::Maximized, LayoutSize, Visibility::Hidden),
      Entries(entries) {
    // A QWidget subclass paints the background of its style sheet only when asked to; the
    // window colour shows around the pictures.
    setAttribute(Qt::WA_StyledBackground);
}

void CatalogueWindow::BuildCatalogue(SpeedButton* returnButton, QWidget* returnPicture) {
    ConnectHandler(returnButton, &SpeedButton::Click, this, &CatalogueWindow::SpeedButton1Click);
    // A picture has no click signal of its own.
    ConnectClick(returnPicture, platform_.desktop, [this] { Image1Click(); });
    // The handlers keep references into the table, not copies, so the table must outlive the
    // window.
    for (const Entry& entry : Entries) {
        auto* button = findChild<SpeedButton*>(QLatin1String(entry.button));
        // A table name without a button in the layout fails the construction instead of leaving an
        // entry out unnoticed.
        if (!button)
            throw KioskError(objectName() + QStringLiteral(": no entry button ") +
                             QLatin1String(entry.button));
        ConnectHandler(button, &SpeedButton::Click, this, [this, &entry] { EntryClick(entry); });
    }
}

void CatalogueWindow::SpeedButton1Click() {
    Hide();
}

void CatalogueWindow::Image1Click() {
    Hide();
}

void CatalogueWindow::EntryClick(const Entry& entry) {
    // The metric's name is the file name without its last suffix: "a.b.htm" counts as "a.b".
    KioskMetrics::Instance().CountOpened(
        OpenedPage::CatalogueEntry,
        QFileInfo(QString::fromUtf8(entry.pageFile)).completeBaseName());
    OpenPage(Form3, platform_.settings.LocalPage(QString::fromUtf8(entry.pageFile)));
}
