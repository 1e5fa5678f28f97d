/*
 * Delivers live pictures from a camera through Qt Multimedia: DeviceNames reads the list of
 * cameras, Start opens one by its place in that list, and each frame the video sink reports
 * replaces the stored image that CurrentFrame returns. Session and sink are made once and reused,
 * while the camera object lives from Start to Stop.
 */
#include "platform/camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// The capture runs in the multimedia framework's own threads; frames reach the sink through the
// event loop of the main thread, where the latest one is kept.
class SystemCamera : public CameraSource
{
public:
    ~SystemCamera() override { Stop(); }

    QStringList DeviceNames() override
    {
        m_devices = QMediaDevices::videoInputs();
        QStringList names;
        for (const QCameraDevice &d : m_devices)
            names << d.description();
        return names;
    }

    bool Start(int index) override
    {
        Stop();
        // The index refers to the list last read, so the devices are asked for here only when none
        // are known.
        if (m_devices.isEmpty())
            DeviceNames();
        if (index < 0 || index >= m_devices.size())
            return false;
        // The capture pipeline is built only for a camera that exists.
        if (!m_session) {
            m_session = std::make_unique<QMediaCaptureSession>();
            m_sink = std::make_unique<QVideoSink>();
            m_session->setVideoSink(m_sink.get());
        }
        m_camera = std::make_unique<QCamera>(m_devices.at(index));
        m_session->setCamera(m_camera.get());
        m_frameConnection = QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged,
                                             [this](const QVideoFrame &frame) { m_frame = frame.toImage(); });
        m_camera->start();
        // Covers only an error known by now; CurrentFrame gives a null image until the first frame
        // arrives.
        return m_camera->error() == QCamera::NoError;
    }

    void Stop() override
    {
        // Disconnected first, so that no frame can refill m_frame once it is cleared. Before the
        // first Start the connection is empty and this does nothing.
        QObject::disconnect(m_frameConnection);
        if (m_camera) {
            m_camera->stop();
            // The session lets go of the camera before it is destroyed.
            m_session->setCamera(nullptr);
            m_camera.reset();
        }
        m_frame = QImage();
    }

    QImage CurrentFrame() override { return m_frame; }

private:
    QList<QCameraDevice> m_devices;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QCamera> m_camera;
    QMetaObject::Connection m_frameConnection;
    QImage m_frame;
};

} // namespace

std::unique_ptr<CameraSource> MakeSystemCamera()
{
    return std::make_unique<SystemCamera>();
}
