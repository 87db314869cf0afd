#pragma once

// Makes every back-end class known to QML (version 1.0 of each import). Each
// singleton's provider hands QML the very object that back-end code reaches
// through the class's own accessor. Call once, after the application object
// exists and before any QML document is loaded.
void registerQmlTypes();
