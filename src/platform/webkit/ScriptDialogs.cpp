#include "platform/webkit/ScriptDialogs.h"

#include "platform/webkit/WebProcessRecovery.h"
#include "platform/widgets/KioskDialogs.h"

#include <QInputDialog>
#include <QMessageBox>

#include <memory>

#include <webkit2/webkit2.h>

void ScriptDialogs::Connect(WebKitWebView* view) {
    g_signal_connect(view, "script-dialog",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitScriptDialog* dialog,
                                    ScriptDialogs* self) -> gboolean {
                         self->Show(view, dialog);
                         return TRUE;
                     }),
                     this);
}

void ScriptDialogs::Close() {
    if (QDialog* box = box_)
        box->reject();
}

void ScriptDialogs::Leaving() {
    if (box_) {
        Close();
        burst_.Silence();
    }
}

void ScriptDialogs::PageLeft() {
    burst_.Reset();
    Close();
}

void ScriptDialogs::Show(WebKitWebView* view, WebKitScriptDialog* dialog) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        // A page cannot hold the visitor on it.
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return;
    }
    // One box of a page's at a time; one that keeps raising them is dismissed without a word,
    // as declined (a confirm gives false, a prompt null).
    if (box_ || !burst_.Admit()) {
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        return;
    }
    const QString text = QString::fromUtf8(webkit_script_dialog_get_message(dialog));
    QDialog* box = nullptr;
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        box = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok);
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
        auto* question = new QMessageBox(QMessageBox::Question, QString(), text,
                                         QMessageBox::Ok | QMessageBox::Cancel);
        // A box closed any other way than by its OK button declines.
        question->setDefaultButton(QMessageBox::Cancel);
        question->setEscapeButton(QMessageBox::Cancel);
        box = question;
        break;
    }
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
        // There is no keyboard: the visitor can take the page's proposal or decline.
        auto* input = new QInputDialog;
        input->setLabelText(text);
        input->setTextValue(
            QString::fromUtf8(webkit_script_dialog_prompt_get_default_text(dialog)));
        box = input;
        break;
    }
    default:
        return;
    }
    // The box belongs to the page, not to the kiosk: it holds the page's script until it is
    // answered, while the side panel stays usable and leaving the page dismisses it. Its web
    // process waits meanwhile.
    webkit_script_dialog_ref(dialog);
    box_ = box;
    auto waiting = std::make_shared<WebProcessRecovery::Waiting>(view);
    QObject::connect(
        box, &QDialog::finished, this, [this, box, dialog, type, waiting](int result) mutable {
            if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                webkit_script_dialog_confirm_set_confirmed(dialog, result == QMessageBox::Ok);
            else if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && result == QDialog::Accepted)
                webkit_script_dialog_prompt_set_text(
                    dialog, static_cast<QInputDialog*>(box)->textValue().toUtf8().constData());
            webkit_script_dialog_close(dialog);
            webkit_script_dialog_unref(dialog);
            waiting.reset();
            if (box_ == box)
                box_ = nullptr;
            box->hide();
            box->deleteLater();
            burst_.Answered();
        });
    ShowAbove(*box);
}
