#pragma once
// A video camera for the employee photo: the cameras of the system by their names, one of them
// running, and its latest frame. With no camera the list is empty.
#include <QImage>
#include <QStringList>
#include <memory>

class CameraSource
{
public:
    virtual ~CameraSource() = default;
    // The cameras' friendly names, in the system's order.
    virtual QStringList DeviceNames() = 0;
    // Stops the running camera and starts the one at index; false when it cannot run.
    virtual bool Start(int index) = 0;
    virtual void Stop() = 0;
    // The running camera's latest frame; a null image before the first one.
    virtual QImage CurrentFrame() = 0;
};

// The system's cameras through Qt Multimedia.
std::unique_ptr<CameraSource> MakeSystemCamera();
