#include "platform/webkit/DragScroll.h"

#include "platform/webkit/PageScripts.h"

#include <QString>

#include <webkit2/webkit2.h>

namespace {

// One step of a drag, run in the kiosk's world, where the page cannot replace what it calls nor
// see what is kept between steps. A box scrolls when its style lets it and it has room left in the
// drag's direction; a document unless its root or body hides its overflow. The scroll is instant,
// whatever the page's scroll-behavior: the content stays under the finger.
constexpr const char* DragScrollScript = R"JS(
(function (x, y, dx, dy, start) {
  if (start) {
    var moves = function (el, ox, oy) {
      var scrolls = function (o) { return o === 'auto' || o === 'scroll' || o === 'overlay'; };
      return (scrolls(oy) && (dy < 0 ? el.scrollTop > 0
                                     : dy > 0 && el.scrollTop + el.clientHeight < el.scrollHeight)) ||
             (scrolls(ox) && (dx < 0 ? el.scrollLeft > 0
                                     : dx > 0 && el.scrollLeft + el.clientWidth < el.scrollWidth));
    };
    var rootMoves = function (doc) {
      var root = doc.scrollingElement;
      if (!root) return false;
      var html = doc.defaultView.getComputedStyle(doc.documentElement);
      var body = doc.body ? doc.defaultView.getComputedStyle(doc.body) : html;
      var viewport = function (a, b) { return a !== 'visible' ? a : (b !== 'visible' ? b : 'auto'); };
      return moves(root, viewport(html.overflowX, body.overflowX),
                   viewport(html.overflowY, body.overflowY));
    };
    var at = kioskElementAt(x, y), doc = at.doc, el = at.el, frames = at.frames;
    var target = null;
    for (;;) {
      for (; el && el !== doc.documentElement && el !== doc.body; el = el.parentElement) {
        var style = doc.defaultView.getComputedStyle(el);
        if (moves(el, style.overflowX, style.overflowY)) { target = el; break; }
      }
      if (target) break;
      if (rootMoves(doc)) { target = doc.scrollingElement; break; }
      if (!frames.length) break;
      el = frames.pop();
      doc = el.ownerDocument;
    }
    window.kioskDragTarget = target;
  }
  if (window.kioskDragTarget)
    window.kioskDragTarget.scrollBy({left: dx, top: dy, behavior: 'instant'});
})(%1, %2, %3, %4, %5)
)JS";

} // namespace

void DragScroll(WebKitWebView* view, QPoint at, QPoint by, bool start) {
    if (!view)
        return;
    const QByteArray script = (QString::fromLatin1(ElementAtPointScript) +
                               QString::fromLatin1(DragScrollScript)
                                   .arg(at.x())
                                   .arg(at.y())
                                   .arg(-by.x())
                                   .arg(-by.y())
                                   .arg(start ? QLatin1String("true") : QLatin1String("false")))
                                  .toUtf8();
    webkit_web_view_evaluate_javascript(view, script.constData(), script.size(), KioskWorld,
                                        nullptr, nullptr, nullptr, nullptr);
}
