/*
 * Builds the keypad window from its generated form, centred and initially hidden.
 */
#include "Unit26.h"

TForm26* Form26 = nullptr;

TForm26::TForm26(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form26"), Placement::Centred, QSize(336, 270),
                Visibility::Hidden) {
    setupUi(this);
}
