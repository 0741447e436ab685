#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

void TBusyCursor::Start() {
    clock_.start();
}

void TBusyCursor::Tick() {
    if (shown_ || !clock_.isValid() || clock_.elapsed() < delay_.count()) {
        return;
    }
    // The platform hands the cursor to the window system at once (the X11 platform flushes its
    // connection on every cursor change). Nothing else runs: QGuiApplication::sync would run
    // the event loop, and keys typed meanwhile would be handled inside the work, out of order.
    // They wait in the queue and are handled in order once the work has ended.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
}

void TBusyCursor::Stop() {
    clock_.invalidate();
    if (shown_) {
        shown_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
}
