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
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QGuiApplication::sync();
    shown_ = true;
}

void TBusyCursor::Stop() {
    clock_.invalidate();
    if (shown_) {
        shown_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
}
