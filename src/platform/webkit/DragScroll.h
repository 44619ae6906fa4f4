#pragma once

#include <QPoint>

typedef struct _WebKitWebView WebKitWebView;

// A finger dragged on a page moves the page with it, as on a touch browser. What moves is chosen
// where the finger went down, once per drag: the nearest scrolling box under it that can move the
// way the finger goes (inside frames of the page's own origin as well), else its document, else
// the documents around it.
// `at` is where the finger went down, in the view; `by` is how far the content is to move (the
// finger's own motion: a finger going up moves the content up, so the page scrolls down).
// `start` on the drag's first step.
void DragScroll(WebKitWebView* view, QPoint at, QPoint by, bool start);
