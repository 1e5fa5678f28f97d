/*
 * Plays a camera from a counter: Start selects a listed device, and CurrentFrame then draws the
 * next numbered picture through Frame, which depends on size and number alone.
 */
#include "tools/camera_sim.h"

namespace stlx::sim {

bool CameraSimulator::Start(int index)
{
    ++starts;
    running = -1;
    if (failStart || index < 0 || index >= names.size())
        return false;
    running = index;
    return true;
}

QImage CameraSimulator::CurrentFrame()
{
    if (running < 0)
        return {};
    return Frame(frameSize, ++framesMade);
}

QImage CameraSimulator::Frame(QSize size, int number)
{
    QImage image(size, QImage::Format_RGB32);
    // Frame 45 at width 640: 720 % 640 = 80, so columns 80 to 87 are white.
    const int bar = size.width() > 0 ? (number * 16) % size.width() : 0;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = x / 8 == bar / 8 ? qRgb(255, 255, 255)
                                       : qRgb(x * 255 / size.width(), y * 255 / size.height(), (number * 37) % 256);
    }
    return image;
}

} // namespace stlx::sim
