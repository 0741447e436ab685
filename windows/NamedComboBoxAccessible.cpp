/*
 * Gives assistive technology a view of the name box in which the accessible name stays apart from
 * the text typed. The installer registers a factory with Qt, which calls it when an interface to a
 * widget is first wanted. The resulting object keeps no copy of the box's state: each answer is
 * read from the live combo box, so nothing has to be refreshed when the text or list changes.
 */
#include "NamedComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

// An editable combo box with its list and its edit box as children, as Qt's own, named by its
// accessible name.
class TNamedComboBoxAccessible : public QAccessibleWidget {
  public:
    explicit TNamedComboBoxAccessible(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                // Without an accessible name the typed text serves as the name too, so the box is
                // not announced nameless.
                if (!Box()->accessibleName().isEmpty()) {
                    return Box()->accessibleName();
                }
                return Box()->currentText();
            case QAccessible::Value:
                return Box()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = Box()->isEditable();
        s.expandable = true;
        s.expanded = Box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    // Child 0 is the drop-down list, child 1 the edit box.
    int childCount() const override { return Box()->lineEdit() != nullptr ? 2 : 1; }

    // The numbering must agree with childCount and indexOfChild; index 1 exists only while the box
    // is editable.
    QAccessibleInterface* child(int index) const override {
        if (index == 0) {
            return QAccessible::queryAccessibleInterface(Box()->view());
        }
        if (index == 1 && Box()->lineEdit() != nullptr) {
            return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        if (child->object() == Box()->view()) {
            return 0;
        }
        if (Box()->lineEdit() != nullptr && child->object() == Box()->lineEdit()) {
            return 1;
        }
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{QAccessibleActionInterface::showMenuAction()} +
               QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::showMenuAction()) {
            // One action both opens and closes: a visible list is hidden, a hidden one shown.
            // showPopup is virtual, so TNameComboBox's override runs.
            if (Box()->view()->isVisible()) {
                Box()->hidePopup();
            } else {
                Box()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* NamedComboBoxFactory(const QString& className, QObject* object) {
    // Qt asks with the object's own class name first, then its base classes' names, so this answer
    // comes before the one for QComboBox. Null passes the question on, leaving other combo boxes
    // with Qt's interface.
    if (className != QLatin1String("TNameComboBox")) {
        return nullptr;
    }
    auto* box = qobject_cast<QComboBox*>(object);
    return box != nullptr ? new TNamedComboBoxAccessible(box) : nullptr;
}

}  // namespace

void InstallNamedComboBoxAccessibility() {
    // A local static's initializer runs once, so later calls add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(&NamedComboBoxFactory);
        return true;
    }();
    static_cast<void>(installed);
}
