/*
 * Runs a command synchronously inside Qt's event delivery: RunActionCommand wraps it in an event
 * on the stack and sends that to a temporary receiver, whose handler calls it.
 */
#include "ActionCommand.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

const QEvent::Type CommandEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class TCommandEvent : public QEvent {
  public:
    explicit TCommandEvent(const std::function<void()>& command)
        : QEvent(CommandEventType), command_(command) {}
    void Run() const { command_(); }

  private:
    const std::function<void()>& command_;
};

class TCommandReceiver : public QObject {
  protected:
    bool event(QEvent* event) override {
        if (event->type() != CommandEventType) {
            return QObject::event(event);
        }
        static_cast<TCommandEvent*>(event)->Run();
        return true;
    }
};

}  // namespace

void RunActionCommand(const std::function<void()>& command) {
    TCommandReceiver receiver;
    TCommandEvent event(command);
    // sendEvent delivers before it returns, unlike postEvent, so the stack event and the command
    // it refers to are still alive.
    QCoreApplication::sendEvent(&receiver, &event);
}
