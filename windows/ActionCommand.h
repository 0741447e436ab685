#pragma once
// The command of a QAction (a menu item, its key), run so that its failure reaches the
// application object from a handler of ours.

#include <functional>

// Runs command at once, from an event delivered to an object of its own. A failure then ends
// where the application object catches it, which shows it in the error box once the user's
// input has been handled, as for a button. Thrown straight from a QAction's triggered signal it
// would pass through QAction::activate, whose guard on the action Qt leaves counted when an
// exception passes (the guard's shared count is then never freed).
void RunActionCommand(const std::function<void()>& command);
