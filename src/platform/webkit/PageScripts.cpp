#include "platform/webkit/PageScripts.h"

#include "core/LinkPolicy.h"

#include <QByteArray>

#include <webkit2/webkit2.h>

namespace {

constexpr const char* KioskHandler = "kiosk";

// The engine runs a javascript: link (or a form's javascript: action) without asking the
// application and reports nothing about it, so a click on one is held back here and put to
// OnBeforeNavigate2 first; the script runs only when the kiosk lets it. A link is a script link
// when the engine reads it as one (in any letter case, after leading blanks, with tabs and line
// breaks left out, its character references decoded); the kiosk gets the address as the page wrote
// it, less what the engine leaves out, so that its own reading of the scheme decides.
constexpr const char* ScriptLinkWatch = R"JS(
(function () {
  'use strict';
  var kiosk = window.webkit.messageHandlers.kiosk;
  function scriptLink(node) {
    for (; node; node = node.parentNode) {
      if (node.nodeType === 1 && (node.localName === 'a' || node.localName === 'area') &&
          typeof node.href === 'string' && node.hasAttribute('href')) {
        return /^javascript:/i.test(node.href) ? node : null;
      }
    }
    return null;
  }
  function asWritten(attribute) {
    return attribute.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  }
  function ask(written, parsed) {
    kiosk.postMessage({kind: 'link', address: written}).then(function (go) {
      if (go) window.location.href = parsed;
    });
  }
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0) return;
    var link = scriptLink(event.target);
    if (link === null) return;
    event.preventDefault();
    ask(asWritten(link.getAttribute('href')), link.href);
  });
  // A form whose action (or its button's formaction) is a script runs it on submit, just as
  // unasked. A form's fields can hide its own properties by their names (a field named
  // "action"), so the form is read through the prototypes.
  var formAction = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'action').get;
  var attribute = Element.prototype.getAttribute, hasAttribute = Element.prototype.hasAttribute;
  window.addEventListener('submit', function (event) {
    if (event.defaultPrevented) return;
    var form = event.target, button = event.submitter;
    var own = !!button && hasAttribute.call(button, 'formaction');
    var parsed = own ? button.formAction : formAction.call(form);
    if (typeof parsed !== 'string' || !/^javascript:/i.test(parsed)) return;
    event.preventDefault();
    ask(asWritten(attribute.call(own ? button : form, own ? 'formaction' : 'action') || ''),
        parsed);
  });
  document.addEventListener('kiosk-window-close', function () {
    kiosk.postMessage({kind: 'close'});
  }, true);
})();
)JS";

// The engine ignores window.close() on a page with history and reports nothing; the web
// window turns a close request into a step back, so every close must reach the kiosk. The
// page's close is replaced (in its own world, where the page calls it) by one that tells the
// kiosk's world.
constexpr const char* WindowCloseWatch = R"JS(
(function () {
  var dispatch = EventTarget.prototype.dispatchEvent, PlainEvent = Event, doc = document;
  window.close = function close() {
    dispatch.call(doc, new PlainEvent('kiosk-window-close'));
  };
})();
)JS";

// The engine keeps a drop-down list open when the page removes or hides its element, or
// changes its options, while the list is open, and says nothing (WebKitGTK 2.50 emits no close
// on the menu for any of these): the list stayed on screen over the shifted page, and its rows
// kept the engine's indexes, so a row touched then chose whatever option now stood at its
// place. The element a press or a key may open a list for is watched until it is chosen from or
// another one is pressed; what the page does to it in the same task (before the list opens,
// which the list then shows) does not count. A change to the element's own
// attributes counts only where it changes the list (its style and classes do not, unless they
// hide it). One report, then the watch ends.
constexpr const char* SelectWatch = R"JS(
(function () {
  'use strict';
  var kiosk = window.webkit.messageHandlers.kiosk;
  var watched = null, observer = null, opening = false;
  var listAttributes = ['disabled', 'multiple', 'size'];
  function stop() {
    if (observer) observer.disconnect();
    observer = null;
    watched = null;
  }
  function report() {
    stop();
    kiosk.postMessage({kind: 'select'});
  }
  function gone(select) {
    return !select.isConnected || select.getClientRects().length === 0 ||
        getComputedStyle(select).visibility !== 'visible';
  }
  function changed(records) {
    var select = watched;
    if (opening || select === null) return;
    if (gone(select)) return report();
    for (var i = 0; i < records.length; ++i) {
      var record = records[i];
      if (record.target === select && record.type === 'attributes' ?
          listAttributes.indexOf(record.attributeName) >= 0 : select.contains(record.target))
        return report();
    }
  }
  function arm(event) {
    var select = event.target;
    if (!(select instanceof HTMLSelectElement) || select.multiple || select.size > 1) return;
    stop();
    watched = select;
    opening = true;
    setTimeout(function () { opening = false; }, 0);
    observer = new MutationObserver(changed);
    observer.observe(document, {childList: true, subtree: true, attributes: true,
                                characterData: true});
  }
  window.addEventListener('mousedown', arm, true);
  window.addEventListener('keydown', arm, true);
  window.addEventListener('change', function (event) {
    if (event.target === watched) stop();
  }, true);
  // The element's frame goes (removed, or the page leaves).
  window.addEventListener('pagehide', function () {
    if (watched !== null) report();
  }, true);
})();
)JS";

void AddScript(WebKitUserContentManager* content, const char* source, const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

QString StringProperty(JSCValue* object, const char* name) {
    if (!jsc_value_is_object(object))
        return QString();
    JSCValue* value = jsc_value_object_get_property(object, name);
    QString text;
    if (jsc_value_is_string(value)) {
        char* utf8 = jsc_value_to_string(value);
        text = QString::fromUtf8(utf8);
        g_free(utf8);
    }
    g_object_unref(value);
    return text;
}

// A finger dragged on a page selects no text and drags no link or picture (GTK's drag would
// leave its window on screen, and a selection would wait for the next visitor); the fields a
// visitor types in keep their own. A user sheet's !important wins over any page's.
constexpr const char* NoSelectionNoDrag =
    "* { -webkit-user-select: none !important; -webkit-user-drag: none !important; }"
    "input, textarea, [contenteditable], [contenteditable] * "
    "{ -webkit-user-select: auto !important; }";

} // namespace

PageScripts::PageScripts(Listener listener)
    : listener_(std::move(listener)), content_(webkit_user_content_manager_new()) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(NoSelectionNoDrag, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_, sheet);
    webkit_user_style_sheet_unref(sheet);
    AddScript(content_, WindowCloseWatch, nullptr);
    AddScript(content_, ScriptLinkWatch, KioskWorld);
    AddScript(content_, SelectWatch, KioskWorld);
    g_signal_connect(
        content_, (QByteArray("script-message-with-reply-received::") + KioskHandler).constData(),
        G_CALLBACK(Message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, KioskHandler,
                                                                           KioskWorld);
}

PageScripts::~PageScripts() {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
}

int PageScripts::Message(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, PageScripts* self) {
    const QString kind = StringProperty(message, "kind");
    const QString address = StringProperty(message, "address");
    bool go = false;
    if (kind == QLatin1String("link") && IsScriptAddress(address))
        go = self->listener_.scriptLink(address);
    else if (kind == QLatin1String("close"))
        self->listener_.windowClose();
    else if (kind == QLatin1String("select") && self->listener_.selectChanged)
        self->listener_.selectChanged();
    JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(message), go);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}
