#pragma once

#include "core/ContentFiles.h"
#include "ui/KioskForm.h"

#include <span>

class SpeedButton;

// What the two catalogue windows share: a list of entries, each opening its local page in the
// procedure window in front of the catalogue, and a return control (a flat button over a
// picture) that hides the catalogue and uncovers the main menu.
class CatalogueWindow : public KioskForm {
    Q_OBJECT
public:
    // An entry: the object name of its button and the file of the page it opens in Form3; the
    // tables are in core, where the deployment check reads the same names. The handler of
    // button SpeedButtonN (SpeedButtonNClick) is EntryClick with its entry.
    using Entry = ContentFiles::CatalogueEntry;

    // Return control: hides this window and uncovers the main menu.
    void SpeedButton1Click();
    void Image1Click();

    // An entry's handler: OpenPage(Form3, its page), nothing else.
    void EntryClick(const Entry& entry);

    const std::span<const Entry> Entries;

protected:
    CatalogueWindow(Platform& platform, const QString& name, std::span<const Entry> entries);
    // Called once the layout exists: connects the return control and every entry's button.
    void BuildCatalogue(SpeedButton* returnButton, QWidget* returnPicture);
};
