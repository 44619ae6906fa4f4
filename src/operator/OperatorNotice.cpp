/*
 * A small centred window, hidden at first, that hides itself again when its panel is clicked.
 */
#include "operator/OperatorNotice.h"

#include "ui/ClickFilter.h"

TForm27* Form27 = nullptr;

TForm27::TForm27(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form27"), Placement::Centred, QSize(188, 64),
                Visibility::Hidden) {
    setupUi(this);
    ConnectClick(Panel1, platform_.desktop, [this] { Panel1Click(); });
}

void TForm27::Panel1Click() {
    Hide();
}
