#pragma once
// What every widget test shares: the program's application object, which the one test main
// makes, and the recording dialog runner.

#include <QCoreApplication>

#include "RecordingRunner.h"
#include "Shell.h"

inline TApplication& App() {
    return *static_cast<TApplication*>(QCoreApplication::instance());
}
