// Kelvara's start-up, from process start to the first window, and its end.
//
//   EarlyStartup   high-resolution displays on, the application object with
//                  its version data, and the shared menu bar made from the
//                  command table
//   LateStartup    the default view: the About window, the first and only
//                  window at start
//   Run            both, then Qt's event loop until the program quits
#pragma once

#include <memory>

#include "kelvara/ui/WindowServices.h"

namespace kelvara {

class Application;

class Startup {
  public:
    Startup(int& argc, char** argv);
    ~Startup();

    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Starts the program and runs it; returns its exit status.
    int Run();

    void EarlyStartup();
    void LateStartup();

    // What the windows share, made by early start-up and kept until the
    // windows are gone.
    ui::WindowServices Services() const;

  private:
    void NewAppInstance();
    void MakeDefaultView();
    void CloseWindows();

    int& argc_;
    char** argv_;
    std::unique_ptr<Application> app_;
    // Made before the application object, destroyed before it.
    std::unique_ptr<ui::CalculationStore> store_;
    std::unique_ptr<ui::UserSeams> seams_;
    std::unique_ptr<ui::PictureCache> pictures_;
    std::unique_ptr<ui::AnalysisSettings> analysis_;
};

}  // namespace kelvara
