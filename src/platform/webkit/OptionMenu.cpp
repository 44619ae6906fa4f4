#include "OptionMenu.h"

#include <QActionGroup>
#include <QFont>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <utility>

// Built with QT_NO_KEYWORDS: GLib's headers use "signals" as a name.
#include <webkit2/webkit2.h>

OptionMenu::OptionMenu(QWidget* owner) : QObject(owner), owner_(owner) {}

OptionMenu::~OptionMenu() {
    Close();
}

void OptionMenu::Connect(WebKitWebView* view) {
    g_signal_connect(view, "show-option-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitOptionMenu* menu, GdkEvent*,
                                    GdkRectangle* place, OptionMenu* self) -> gboolean {
                         self->Show(menu, place->x, place->y, place->width, place->height);
                         return TRUE;
                     }),
                     this);
}

void OptionMenu::Show(WebKitOptionMenu* menu, int x, int y, int width, int height) {
    Close();
    menu_ = WEBKIT_OPTION_MENU(g_object_ref(menu));
    // The page takes the list away (the element goes, the page changes it): the menu goes too.
    closeHandler_ =
        g_signal_connect(menu_, "close", G_CALLBACK(+[](WebKitOptionMenu*, OptionMenu* self) {
                             if (self->shown_)
                                 self->shown_->close();
                         }),
                         this);

    auto* list = new QMenu(owner_);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setObjectName(QStringLiteral("OptionMenu"));
    // Large enough for a finger.
    QFont font = list->font();
    font.setPixelSize(std::max(20, height * 2 / 3));
    list->setFont(font);
    list->setMinimumWidth(width);
    auto* group = new QActionGroup(list);
    const guint count = webkit_option_menu_get_n_items(menu_);
    for (guint i = 0; i < count; ++i) {
        WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu_, i);
        const QString label = QString::fromUtf8(webkit_option_menu_item_get_label(item));
        if (webkit_option_menu_item_is_group_label(item)) {
            list->addSection(label);
            continue;
        }
        QAction* action = list->addAction(
            webkit_option_menu_item_is_group_child(item) ? QStringLiteral("    ") + label : label);
        action->setCheckable(true);
        action->setChecked(webkit_option_menu_item_is_selected(item));
        action->setEnabled(webkit_option_menu_item_is_enabled(item));
        group->addAction(action);
        if (action->isChecked())
            list->setActiveAction(action);
        QObject::connect(action, &QAction::triggered, this, [this, i] {
            if (menu_)
                webkit_option_menu_activate_item(menu_, i);
        });
    }
    // A touched item is triggered after the list hides: the page's list is let go after that.
    QObject::connect(list, &QMenu::aboutToHide, this, [this, menu = menu_] {
        QMetaObject::invokeMethod(
            this,
            [this, menu] {
                if (menu_ == menu)
                    Finished();
            },
            Qt::QueuedConnection);
    });
    shown_ = list;
    list->popup(owner_->mapToGlobal(QPoint(x, y + height)));
}

void OptionMenu::Close() {
    if (shown_)
        shown_->close(); // Finished() lets go of the page's list
    Finished();
}

void OptionMenu::Finished() {
    WebKitOptionMenu* menu = std::exchange(menu_, nullptr);
    if (!menu)
        return;
    g_signal_handler_disconnect(menu, closeHandler_);
    closeHandler_ = 0;
    // The page hears that its list is closed (after a choice, which the engine has already
    // taken).
    webkit_option_menu_close(menu);
    g_object_unref(menu);
}
