/*
 * Derives the engine's three start paths from one data folder; entry point, arguments and options
 * stay empty for the caller.
 */
#include "EngineProject.h"

EngineProject EngineProject::fromDataFolder(const std::wstring& dataFolder) {
    // Adds a backslash only where needed: "data" gives "data\app.so", while an empty folder gives
    // the relative "app.so".
    const std::wstring base = dataFolder.empty() || dataFolder.back() == L'\\' ? dataFolder : dataFolder + L'\\';
    EngineProject project;
    project.assetsPath = base + L"app_assets";
    project.icuDataPath = base + L"icudtl.dat";
    project.moduleLibraryPath = base + L"app.so";
    return project;
}
