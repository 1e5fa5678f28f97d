#pragma once
// A simulated camera for the photo capture: a list of named cameras, one of which runs and delivers
// generated frames (a colour gradient with a moving bar, a new frame at every look), and injected
// failures.
#include "platform/camera.h"

namespace stlx::sim {

class CameraSimulator : public CameraSource
{
public:
    QStringList names{QStringLiteral("Simulated camera")};
    QSize frameSize{640, 480};
    bool failStart = false;

    QStringList DeviceNames() override { return names; }
    bool Start(int index) override;
    void Stop() override { running = -1; }
    QImage CurrentFrame() override;

    // Observations.
    int running = -1; // index of the running camera
    int framesMade = 0, starts = 0;

    // The frame generated for a frame number (what a snapshot of that frame must show).
    static QImage Frame(QSize size, int number);
};

} // namespace stlx::sim
