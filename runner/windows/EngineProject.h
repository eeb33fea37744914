#pragma once

#include <string>
#include <vector>

// What the engine is started from: its asset folder, the ICU data file and the application
// module, the module's entry point and its arguments, and the engine's start options.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring moduleLibraryPath;
    std::string entryPoint;
    std::vector<std::string> entryPointArguments;
    std::vector<std::string> startOptions;

    // The project in `dataFolder`: the asset folder "app_assets", "icudtl.dat" and "app.so".
    static EngineProject fromDataFolder(const std::wstring& dataFolder);
};
