#include "platform/webkit/OptionMenu.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

#include <webkit2/webkit2.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int ItemRole = Qt::UserRole + 1; // the engine's index of an item

} // namespace

OptionMenu::OptionMenu(QWidget* owner) : QObject(owner), owner_(owner) {}

OptionMenu::~OptionMenu() {
    Close();
}

void OptionMenu::Connect(WebKitWebView* view) {
    g_signal_connect(view, "show-option-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitOptionMenu* menu, GdkEvent*,
                                    GdkRectangle* place, OptionMenu* self) -> gboolean {
                         self->Show(menu, QRect(place->x, place->y, place->width, place->height));
                         return TRUE;
                     }),
                     this);
}

void OptionMenu::Show(WebKitOptionMenu* menu, QRect place) {
    Close();
    menu_ = WEBKIT_OPTION_MENU(g_object_ref(menu));
    // The page takes the list away (the element goes, the page changes it): the list goes too.
    closeHandler_ = g_signal_connect(
        menu_, "close", G_CALLBACK(+[](WebKitOptionMenu*, OptionMenu* self) { self->Close(); }),
        this);

    // A window of the kiosk above the page that takes no grab: a touch elsewhere goes where it
    // lands.
    auto* list = new QListWidget(owner_->window());
    list->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setAttribute(Qt::WA_ShowWithoutActivating);
    list->setObjectName(QStringLiteral("OptionMenu"));
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Large enough for a finger.
    QFont font = list->font();
    font.setPixelSize(std::max(20, place.height() * 2 / 3));
    list->setFont(font);
    QFont bold = font;
    bold.setBold(true);
    struct Row {
        QListWidgetItem* item;
        QString label;
        const QFont& font;
    };
    std::vector<Row> rows;
    const guint count = webkit_option_menu_get_n_items(menu_);
    for (guint i = 0; i < count; ++i) {
        WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu_, i);
        const QString label = QString::fromUtf8(webkit_option_menu_item_get_label(item));
        auto* row = new QListWidgetItem(list);
        if (webkit_option_menu_item_is_group_label(item)) {
            row->setFont(bold);
            row->setFlags(Qt::NoItemFlags);
            rows.push_back({row, label, bold});
            continue;
        }
        rows.push_back(
            {row,
             webkit_option_menu_item_is_group_child(item) ? QStringLiteral("    ") + label : label,
             font});
        row->setData(ItemRole, int(i));
        row->setFlags(webkit_option_menu_item_is_enabled(item)
                          ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                          : Qt::NoItemFlags);
        if (webkit_option_menu_item_is_selected(item))
            list->setCurrentItem(row);
    }
    QObject::connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) {
        const QVariant index = row->data(ItemRole);
        if (index.isValid())
            Choose(index.toInt());
    });

    // The list stays inside the page's area, the view's rectangle (the side panel's buttons
    // lie beside it): below the element, or above it where there is more room, as wide as the
    // element at least and as its longest row at most; a row too long for the page is cut
    // short at its end.
    const QRect area(owner_->mapToGlobal(QPoint(0, 0)), owner_->size());
    const int chrome = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 24;
    int longest = 0;
    for (const Row& row : rows)
        longest = std::max(longest, QFontMetrics(row.font).horizontalAdvance(row.label));
    const int width = std::min(area.width(), std::max(place.width(), longest + chrome));
    for (const Row& row : rows)
        row.item->setText(
            QFontMetrics(row.font).elidedText(row.label, Qt::ElideRight, width - chrome));
    const int rowHeight = std::max(list->sizeHintForRow(0), font.pixelSize() + 8);
    const int full = int(count) * rowHeight + 2 * list->frameWidth();
    const QPoint below = owner_->mapToGlobal(place.bottomLeft() + QPoint(0, 1));
    const QPoint above = owner_->mapToGlobal(place.topLeft());
    const int roomBelow = area.bottom() + 1 - below.y();
    const int roomAbove = above.y() - area.top();
    const bool downwards = full <= roomBelow || roomBelow >= roomAbove;
    const int room = downwards ? roomBelow : roomAbove;
    const int height = std::min({full, std::max(room, rowHeight * 3), area.height()});
    const int x = std::clamp(below.x(), area.left(), area.right() + 1 - width);
    const int y = std::clamp(downwards ? below.y() : above.y() - height, area.top(),
                             area.bottom() + 1 - height);
    list->setGeometry(QRect(x, y, width, height));
    if (list->currentItem())
        list->scrollToItem(list->currentItem());
    shown_ = list;
    list->show();
    list->raise();
    qApp->installEventFilter(this);
}

void OptionMenu::Choose(int item) {
    if (menu_)
        webkit_option_menu_activate_item(menu_, guint(item));
    Close();
}

void OptionMenu::Close() {
    qApp->removeEventFilter(this);
    if (QListWidget* list = shown_) {
        shown_.clear();
        list->close();
    }
    WebKitOptionMenu* menu = std::exchange(menu_, nullptr);
    if (!menu)
        return;
    g_signal_handler_disconnect(menu, closeHandler_);
    closeHandler_ = 0;
    // The page hears that its list is closed (after a choice, which the engine has taken).
    webkit_option_menu_close(menu);
    g_object_unref(menu);
}

bool OptionMenu::eventFilter(QObject* watched, QEvent* event) {
    // A touch anywhere else closes the list, and goes on to what it touched.
    if (event->type() == QEvent::MouseButtonPress && shown_ && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != shown_ && !shown_->isAncestorOf(widget))
            QMetaObject::invokeMethod(this, &OptionMenu::Close, Qt::QueuedConnection);
    }
    return false;
}
