// The application module's exported entry point lives in app/shell (lockmere_app_main);
// this translation unit only anchors the shared library target.
