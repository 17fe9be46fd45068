/* Virtual cameras for tests: a GStreamer plugin whose device provider lists cameras the way a
 * webcam provider does ("Video/Source", with a "device.path"), so that Qt Multimedia's device
 * monitor shows them, and whose element plays a still picture in the formats the camera offers.
 *
 * Loaded through GST_PLUGIN_PATH; driven by the control file named in QRTOOL_VCAM_CONTROL,
 * which the provider reads again every 100 ms (cameras appear and disappear as lines do):
 *
 *   picture <path of a binary PPM (P6) picture>
 *   camera <id> <behaviour> <formats> <display name, to the end of the line>
 *   announce <how the cameras present when the device monitor starts are announced>
 *
 * announce (read once, when the provider starts; later changes to the file are always announced
 * by the watcher thread, as a real provider announces hot-plugged devices from its own thread):
 *   poll      (the default) by the watcher's first look, 100 ms after start() has returned.
 *   sync      before start() returns: the watcher thread announces them while start() waits for
 *             it, which is what GStreamer's v4l2 provider does with the /dev/video* devices
 *             plugged in when it starts (its udev thread adds them, start() waits until it has).
 *             The device-added messages are then posted, and the devices are in the provider's
 *             list, while gst_device_monitor_start() is still running, so Qt Multimedia adds
 *             them while it builds its media integration.
 *   late=MS   start() returns at once and the cameras are announced MS milliseconds later from
 *             the watcher thread, like a provider that hears of the devices from a daemon
 *             (PipeWire's) once the daemon's answers come in.
 *   block=MS  start() does not return for MS milliseconds and then announces as sync does, like
 *             a provider whose daemon or device is slow to answer: whoever starts the device
 *             monitor waits that long.
 *
 * formats: comma-separated KIND:WIDTHxHEIGHT@FPS, KIND one of YUY2, MJPG or H264 (the last is
 * offered as video/x-h264 and refused if chosen, like a stream a webcam can send but the program
 * must not use).
 * behaviour: ok; fail (the device cannot be opened); stall=N (N frames after each start, then
 * none). Each frame shows the picture scaled to the chosen size. */
#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

#include <stdio.h> /* before jpeglib.h, which uses FILE */
#include <string.h>

#include <jpeglib.h>

#define PACKAGE "qrtool"

#define CONTROL_ENV "QRTOOL_VCAM_CONTROL"
#define POLL_US (100 * 1000)

/* ---- control file ---------------------------------------------------------------------- */

typedef struct {
    gchar *id, *behaviour, *formats, *name;
    gchar* line; /* the whole line, to tell changed cameras apart */
} CameraLine;

static void camera_line_free(gpointer data)
{
    CameraLine* c = data;
    g_free(c->id);
    g_free(c->behaviour);
    g_free(c->formats);
    g_free(c->name);
    g_free(c->line);
    g_free(c);
}

/* Reads the control file: the picture path into *picture, the announce line's value into
 * *announce when announce is not null, and the camera lines as a list. */
static GList* read_control_full(gchar** picture, gchar** announce)
{
    const gchar* path = g_getenv(CONTROL_ENV);
    gchar* text = NULL;
    GList* cameras = NULL;
    *picture = NULL;
    if (!path || !g_file_get_contents(path, &text, NULL, NULL))
        return NULL;
    gchar** lines = g_strsplit(text, "\n", -1);
    for (gchar** l = lines; *l; ++l) {
        gchar* line = g_strstrip(*l);
        if (announce && g_str_has_prefix(line, "announce ")) {
            g_free(*announce);
            *announce = g_strdup(g_strstrip(line + 9));
        } else if (g_str_has_prefix(line, "picture ")) {
            g_free(*picture);
            *picture = g_strdup(g_strstrip(line + 8));
        } else if (g_str_has_prefix(line, "camera ")) {
            gchar** f = g_strsplit_set(line + 7, " ", 4);
            if (g_strv_length(f) == 4) {
                CameraLine* c = g_new0(CameraLine, 1);
                c->id = g_strdup(f[0]);
                c->behaviour = g_strdup(f[1]);
                c->formats = g_strdup(f[2]);
                c->name = g_strdup(f[3]);
                c->line = g_strdup(line);
                cameras = g_list_append(cameras, c);
            }
            g_strfreev(f);
        }
    }
    g_strfreev(lines);
    g_free(text);
    return cameras;
}

static GList* read_control(gchar** picture)
{
    return read_control_full(picture, NULL);
}

/* The caps a camera offers, one structure per format, in the listed order. */
static GstCaps* caps_from_formats(const gchar* formats)
{
    GstCaps* caps = gst_caps_new_empty();
    gchar** entries = g_strsplit(formats ? formats : "", ",", -1);
    for (gchar** e = entries; *e; ++e) {
        char kind[8] = {0};
        int width = 0, height = 0, fps = 0;
        if (sscanf(*e, "%4[A-Z0-9]:%dx%d@%d", kind, &width, &height, &fps) != 4)
            continue;
        GstStructure* s = NULL;
        if (strcmp(kind, "YUY2") == 0)
            s = gst_structure_new("video/x-raw", "format", G_TYPE_STRING, "YUY2", NULL);
        else if (strcmp(kind, "MJPG") == 0)
            s = gst_structure_new_empty("image/jpeg");
        else if (strcmp(kind, "H264") == 0)
            s = gst_structure_new("video/x-h264", "stream-format", G_TYPE_STRING, "byte-stream",
                                  "alignment", G_TYPE_STRING, "au", NULL);
        else
            continue;
        gst_structure_set(s, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, "framerate",
                          GST_TYPE_FRACTION, fps, 1, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
                          NULL);
        gst_caps_append_structure(caps, s);
    }
    g_strfreev(entries);
    return caps;
}

/* ---- element ----------------------------------------------------------------------------- */

#define QR_TYPE_VCAM_SRC (qr_vcam_src_get_type())
G_DECLARE_FINAL_TYPE(QrVcamSrc, qr_vcam_src, QR, VCAM_SRC, GstPushSrc)

struct _QrVcamSrc {
    GstPushSrc parent;
    gchar *formats, *behaviour, *picture;

    /* The picture, RGB, top row first. */
    guint8* rgb;
    int rgb_width, rgb_height;

    /* One frame in the negotiated format. */
    guint8* frame;
    gsize frame_size;
    int fps;

    GMutex lock;
    GCond wake;
    gboolean unlocking;
    guint64 frames;
    gint64 started_at;
};

G_DEFINE_TYPE(QrVcamSrc, qr_vcam_src, GST_TYPE_PUSH_SRC)

enum { PROP_0, PROP_FORMATS, PROP_BEHAVIOUR, PROP_PICTURE };

static void qr_vcam_src_set_property(GObject* object, guint id, const GValue* value,
                                     GParamSpec* param)
{
    QrVcamSrc* self = QR_VCAM_SRC(object);
    gchar** field = id == PROP_FORMATS     ? &self->formats
                    : id == PROP_BEHAVIOUR ? &self->behaviour
                    : id == PROP_PICTURE   ? &self->picture
                                           : NULL;
    if (!field) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
        return;
    }
    g_free(*field);
    *field = g_value_dup_string(value);
}

static void qr_vcam_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* param)
{
    QrVcamSrc* self = QR_VCAM_SRC(object);
    switch (id) {
    case PROP_FORMATS:
        g_value_set_string(value, self->formats);
        break;
    case PROP_BEHAVIOUR:
        g_value_set_string(value, self->behaviour);
        break;
    case PROP_PICTURE:
        g_value_set_string(value, self->picture);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
    }
}

static void qr_vcam_src_finalize(GObject* object)
{
    QrVcamSrc* self = QR_VCAM_SRC(object);
    g_free(self->formats);
    g_free(self->behaviour);
    g_free(self->picture);
    g_free(self->rgb);
    g_free(self->frame);
    g_mutex_clear(&self->lock);
    g_cond_clear(&self->wake);
    G_OBJECT_CLASS(qr_vcam_src_parent_class)->finalize(object);
}

/* Skips white space and # comments of a PPM header, then reads one number. */
static gboolean ppm_number(const guint8** p, const guint8* end, int* out)
{
    while (*p < end && (g_ascii_isspace(**p) || **p == '#')) {
        if (**p == '#')
            while (*p < end && **p != '\n')
                ++*p;
        else
            ++*p;
    }
    if (*p >= end || !g_ascii_isdigit(**p))
        return FALSE;
    *out = 0;
    while (*p < end && g_ascii_isdigit(**p))
        *out = *out * 10 + (*(*p)++ - '0');
    return TRUE;
}

static gboolean load_picture(QrVcamSrc* self)
{
    gchar* data = NULL;
    gsize size = 0;
    if (!self->picture || !g_file_get_contents(self->picture, &data, &size, NULL))
        return FALSE;
    const guint8 *p = (const guint8*)data, *end = p + size;
    int width = 0, height = 0, max = 0;
    gboolean ok = size > 2 && p[0] == 'P' && p[1] == '6';
    p += 2;
    ok = ok && ppm_number(&p, end, &width) && ppm_number(&p, end, &height) &&
         ppm_number(&p, end, &max) && max == 255 && width > 0 && height > 0;
    ++p; /* the single white space before the pixels */
    ok = ok && (gsize)(end - p) >= (gsize)width * height * 3;
    if (ok) {
        g_free(self->rgb);
        self->rgb = g_memdup2(p, (gsize)width * height * 3);
        self->rgb_width = width;
        self->rgb_height = height;
    }
    g_free(data);
    return ok;
}

/* The picture scaled to width x height (nearest pixel), RGB. */
static guint8* scaled_picture(QrVcamSrc* self, int width, int height)
{
    guint8* out = g_malloc((gsize)width * height * 3);
    for (int y = 0; y < height; ++y) {
        const guint8* row =
            self->rgb + (gsize)(y * self->rgb_height / height) * self->rgb_width * 3;
        for (int x = 0; x < width; ++x)
            memcpy(out + ((gsize)y * width + x) * 3, row + (gsize)(x * self->rgb_width / width) * 3,
                   3);
    }
    return out;
}

static guint8 luma(const guint8* rgb)
{
    return (guint8)((66 * rgb[0] + 129 * rgb[1] + 25 * rgb[2] + 128) / 256 + 16);
}

static guint8* to_yuy2(const guint8* rgb, int width, int height, gsize* size)
{
    *size = (gsize)width * height * 2;
    guint8* out = g_malloc(*size);
    for (gsize i = 0; i + 1 < (gsize)width * height; i += 2) {
        const guint8 *a = rgb + i * 3, *b = a + 3;
        const int r = (a[0] + b[0]) / 2, g = (a[1] + b[1]) / 2, bl = (a[2] + b[2]) / 2;
        out[i * 2] = luma(a);
        out[i * 2 + 1] = (guint8)CLAMP((-38 * r - 74 * g + 112 * bl + 128) / 256 + 128, 0, 255);
        out[i * 2 + 2] = luma(b);
        out[i * 2 + 3] = (guint8)CLAMP((112 * r - 94 * g - 18 * bl + 128) / 256 + 128, 0, 255);
    }
    return out;
}

static guint8* to_jpeg(const guint8* rgb, int width, int height, gsize* size)
{
    struct jpeg_compress_struct info;
    struct jpeg_error_mgr error;
    unsigned char* out = NULL;
    unsigned long out_size = 0;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &out_size);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = (JSAMPROW)(rgb + (gsize)info.next_scanline * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    guint8* copy = g_memdup2(out, out_size);
    free(out);
    *size = out_size;
    return copy;
}

static GstCaps* qr_vcam_src_get_caps(GstBaseSrc* src, GstCaps* filter)
{
    GstCaps* caps = caps_from_formats(QR_VCAM_SRC(src)->formats);
    if (filter) {
        GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = both;
    }
    return caps;
}

static gboolean qr_vcam_src_set_caps(GstBaseSrc* src, GstCaps* caps)
{
    QrVcamSrc* self = QR_VCAM_SRC(src);
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    int width = 0, height = 0, num = 0, den = 1;
    if (!gst_structure_get_int(s, "width", &width) ||
        !gst_structure_get_int(s, "height", &height) ||
        !gst_structure_get_fraction(s, "framerate", &num, &den) || den == 0 || num <= 0)
        return FALSE;
    if (gst_structure_has_name(s, "video/x-h264")) {
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("the virtual camera sends no H.264"), (NULL));
        return FALSE;
    }
    guint8* rgb = scaled_picture(self, width, height);
    g_free(self->frame);
    if (gst_structure_has_name(s, "image/jpeg"))
        self->frame = to_jpeg(rgb, width, height, &self->frame_size);
    else
        self->frame = to_yuy2(rgb, width, height, &self->frame_size);
    g_free(rgb);
    self->fps = MAX(1, num / den);
    return TRUE;
}

static gboolean qr_vcam_src_start(GstBaseSrc* src)
{
    QrVcamSrc* self = QR_VCAM_SRC(src);
    if (g_strcmp0(self->behaviour, "fail") == 0) {
        GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("the virtual camera cannot be opened"),
                          (NULL));
        return FALSE;
    }
    if (!load_picture(self)) {
        GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("no picture for the virtual camera"),
                          ("%s", self->picture ? self->picture : "(none)"));
        return FALSE;
    }
    g_mutex_lock(&self->lock);
    self->frames = 0;
    self->started_at = g_get_monotonic_time();
    g_mutex_unlock(&self->lock);
    return TRUE;
}

static gboolean qr_vcam_src_stop(GstBaseSrc* src)
{
    QrVcamSrc* self = QR_VCAM_SRC(src);
    g_clear_pointer(&self->frame, g_free);
    return TRUE;
}

static gboolean qr_vcam_src_unlock(GstBaseSrc* src)
{
    QrVcamSrc* self = QR_VCAM_SRC(src);
    g_mutex_lock(&self->lock);
    self->unlocking = TRUE;
    g_cond_broadcast(&self->wake);
    g_mutex_unlock(&self->lock);
    return TRUE;
}

static gboolean qr_vcam_src_unlock_stop(GstBaseSrc* src)
{
    QrVcamSrc* self = QR_VCAM_SRC(src);
    g_mutex_lock(&self->lock);
    self->unlocking = FALSE;
    g_mutex_unlock(&self->lock);
    return TRUE;
}

static GstFlowReturn qr_vcam_src_create(GstPushSrc* src, GstBuffer** out)
{
    QrVcamSrc* self = QR_VCAM_SRC(src);
    guint64 stall_after = G_MAXUINT64;
    if (self->behaviour && g_str_has_prefix(self->behaviour, "stall="))
        stall_after = g_ascii_strtoull(self->behaviour + 6, NULL, 10);

    g_mutex_lock(&self->lock);
    /* A stalled camera waits until the pipeline stops it; a running one paces its frames. */
    const gint64 due = self->frames >= stall_after
                           ? G_MAXINT64
                           : self->started_at + (gint64)(self->frames * G_USEC_PER_SEC / self->fps);
    while (!self->unlocking && g_get_monotonic_time() < due)
        if (due == G_MAXINT64)
            g_cond_wait(&self->wake, &self->lock);
        else
            g_cond_wait_until(&self->wake, &self->lock, due);
    const gboolean flushing = self->unlocking;
    if (!flushing)
        ++self->frames;
    g_mutex_unlock(&self->lock);
    if (flushing)
        return GST_FLOW_FLUSHING;

    GstBuffer* buffer = gst_buffer_new_allocate(NULL, self->frame_size, NULL);
    gst_buffer_fill(buffer, 0, self->frame, self->frame_size);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(GST_SECOND, 1, self->fps);
    *out = buffer;
    return GST_FLOW_OK;
}

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("video/x-raw, format=YUY2; image/jpeg; video/x-h264"));

static void qr_vcam_src_class_init(QrVcamSrcClass* klass)
{
    GObjectClass* object = G_OBJECT_CLASS(klass);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    object->set_property = qr_vcam_src_set_property;
    object->get_property = qr_vcam_src_get_property;
    object->finalize = qr_vcam_src_finalize;
    const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS;
    g_object_class_install_property(
        object, PROP_FORMATS,
        g_param_spec_string("formats", "Formats", "Offered formats", NULL, flags));
    g_object_class_install_property(
        object, PROP_BEHAVIOUR,
        g_param_spec_string("behaviour", "Behaviour", "ok, fail or stall=N", "ok", flags));
    g_object_class_install_property(
        object, PROP_PICTURE,
        g_param_spec_string("picture", "Picture", "PPM file shown", NULL, flags));
    gst_element_class_add_static_pad_template(element, &src_template);
    gst_element_class_set_static_metadata(element, "Virtual camera", "Source/Video",
                                          "Plays a still picture like a webcam", "qrtool");
    base->get_caps = qr_vcam_src_get_caps;
    base->set_caps = qr_vcam_src_set_caps;
    base->start = qr_vcam_src_start;
    base->stop = qr_vcam_src_stop;
    base->unlock = qr_vcam_src_unlock;
    base->unlock_stop = qr_vcam_src_unlock_stop;
    GST_PUSH_SRC_CLASS(klass)->create = qr_vcam_src_create;
}

static void qr_vcam_src_init(QrVcamSrc* self)
{
    g_mutex_init(&self->lock);
    g_cond_init(&self->wake);
    self->fps = 30;
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
    gst_base_src_set_do_timestamp(GST_BASE_SRC(self), TRUE);
}

/* ---- device ------------------------------------------------------------------------------ */

#define QR_TYPE_VCAM_DEVICE (qr_vcam_device_get_type())
G_DECLARE_FINAL_TYPE(QrVcamDevice, qr_vcam_device, QR, VCAM_DEVICE, GstDevice)

struct _QrVcamDevice {
    GstDevice parent;
    gchar *line, *formats, *behaviour, *picture;
};

G_DEFINE_TYPE(QrVcamDevice, qr_vcam_device, GST_TYPE_DEVICE)

static GstElement* qr_vcam_device_create_element(GstDevice* device, const gchar* name)
{
    QrVcamDevice* self = QR_VCAM_DEVICE(device);
    GstElement* element = gst_element_factory_make("qrtoolvcamsrc", name);
    if (element)
        g_object_set(element, "formats", self->formats, "behaviour", self->behaviour, "picture",
                     self->picture, NULL);
    return element;
}

static void qr_vcam_device_finalize(GObject* object)
{
    QrVcamDevice* self = QR_VCAM_DEVICE(object);
    g_free(self->line);
    g_free(self->formats);
    g_free(self->behaviour);
    g_free(self->picture);
    G_OBJECT_CLASS(qr_vcam_device_parent_class)->finalize(object);
}

static void qr_vcam_device_class_init(QrVcamDeviceClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = qr_vcam_device_finalize;
    GST_DEVICE_CLASS(klass)->create_element = qr_vcam_device_create_element;
}

static void qr_vcam_device_init(QrVcamDevice* self)
{
    (void)self;
}

static GstDevice* device_from_line(const CameraLine* c, const gchar* picture)
{
    gchar* path = g_strconcat("qrtool-vcam:", c->id, NULL);
    GstStructure* props = gst_structure_new("qrtool-vcam", "device.path", G_TYPE_STRING, path,
                                            "is-default", G_TYPE_BOOLEAN, FALSE, NULL);
    GstCaps* caps = caps_from_formats(c->formats);
    QrVcamDevice* device = g_object_new(QR_TYPE_VCAM_DEVICE, "display-name", c->name, "caps", caps,
                                        "device-class", "Video/Source", "properties", props, NULL);
    device->line = g_strdup(c->line);
    device->formats = g_strdup(c->formats);
    device->behaviour = g_strdup(c->behaviour);
    device->picture = g_strdup(picture);
    gst_caps_unref(caps);
    gst_structure_free(props);
    g_free(path);
    return GST_DEVICE(device);
}

/* ---- provider ---------------------------------------------------------------------------- */

#define QR_TYPE_VCAM_PROVIDER (qr_vcam_provider_get_type())
G_DECLARE_FINAL_TYPE(QrVcamProvider, qr_vcam_provider, QR, VCAM_PROVIDER, GstDeviceProvider)

struct _QrVcamProvider {
    GstDeviceProvider parent;
    GThread* watcher;
    GMutex lock;
    GCond wake;
    gboolean quit;
    gint64 first_look_us; /* delay of the watcher's first look after start() */
    gboolean announced;   /* the watcher's first look is done */
    GList* devices;       /* QrVcamDevice, owned references, as last announced */
};

G_DEFINE_TYPE(QrVcamProvider, qr_vcam_provider, GST_TYPE_DEVICE_PROVIDER)

static GList* qr_vcam_provider_probe(GstDeviceProvider* provider)
{
    (void)provider;
    gchar* picture = NULL;
    GList *lines = read_control(&picture), *devices = NULL;
    for (GList* l = lines; l; l = l->next)
        devices = g_list_append(devices, gst_object_ref_sink(device_from_line(l->data, picture)));
    g_list_free_full(lines, camera_line_free);
    g_free(picture);
    return devices;
}

static gboolean line_listed(GList* lines, const gchar* line)
{
    for (GList* l = lines; l; l = l->next)
        if (strcmp(((CameraLine*)l->data)->line, line) == 0)
            return TRUE;
    return FALSE;
}

static gboolean device_listed(GList* devices, const gchar* line)
{
    for (GList* d = devices; d; d = d->next)
        if (strcmp(QR_VCAM_DEVICE(d->data)->line, line) == 0)
            return TRUE;
    return FALSE;
}

/* Announces the cameras that left and joined the control file since the last look. */
static void sync_devices(QrVcamProvider* self)
{
    gchar* picture = NULL;
    GList* lines = read_control(&picture);
    for (GList* d = self->devices; d;) {
        GList* next = d->next;
        if (!line_listed(lines, QR_VCAM_DEVICE(d->data)->line)) {
            gst_device_provider_device_remove(GST_DEVICE_PROVIDER(self), d->data);
            gst_object_unref(d->data);
            self->devices = g_list_delete_link(self->devices, d);
        }
        d = next;
    }
    for (GList* l = lines; l; l = l->next) {
        const CameraLine* c = l->data;
        if (device_listed(self->devices, c->line))
            continue;
        GstDevice* device = gst_object_ref_sink(device_from_line(c, picture));
        self->devices = g_list_append(self->devices, gst_object_ref(device));
        gst_device_provider_device_add(GST_DEVICE_PROVIDER(self), device);
        gst_object_unref(device);
    }
    g_list_free_full(lines, camera_line_free);
    g_free(picture);
}

/* Waits on the provider's condition until the monotonic time due, or until told to quit;
 * called with the lock held. */
static void wait_until(QrVcamProvider* self, gint64 due)
{
    while (!self->quit && g_get_monotonic_time() < due)
        g_cond_wait_until(&self->wake, &self->lock, due);
}

static gpointer watch_control(gpointer data)
{
    QrVcamProvider* self = data;
    g_mutex_lock(&self->lock);
    wait_until(self, g_get_monotonic_time() + self->first_look_us);
    if (!self->quit)
        sync_devices(self);
    self->announced = TRUE;
    g_cond_broadcast(&self->wake);
    while (!self->quit) {
        wait_until(self, g_get_monotonic_time() + POLL_US);
        if (!self->quit)
            sync_devices(self);
    }
    g_mutex_unlock(&self->lock);
    return NULL;
}

/* The milliseconds after prefix in value ("late=1500"), or -1 when value has another form. */
static gint64 announce_ms(const gchar* value, const gchar* prefix)
{
    if (!value || !g_str_has_prefix(value, prefix))
        return -1;
    return (gint64)g_ascii_strtoull(value + strlen(prefix), NULL, 10);
}

static gboolean qr_vcam_provider_start(GstDeviceProvider* provider)
{
    QrVcamProvider* self = QR_VCAM_PROVIDER(provider);
    gchar *picture = NULL, *announce = NULL;
    g_list_free_full(read_control_full(&picture, &announce), camera_line_free);
    g_free(picture);
    const gint64 late_ms = announce_ms(announce, "late=");
    const gint64 block_ms = announce_ms(announce, "block=");
    const gboolean before_return = g_strcmp0(announce, "sync") == 0 || block_ms >= 0;
    g_free(announce);

    if (block_ms > 0)
        g_usleep((gulong)(block_ms * 1000));
    g_mutex_lock(&self->lock);
    self->quit = FALSE;
    self->announced = FALSE;
    self->first_look_us = before_return ? 0 : late_ms >= 0 ? late_ms * 1000 : POLL_US;
    g_mutex_unlock(&self->lock);
    self->watcher = g_thread_new("qrtool-vcam", watch_control, self);
    if (before_return) {
        g_mutex_lock(&self->lock);
        while (!self->announced)
            g_cond_wait(&self->wake, &self->lock);
        g_mutex_unlock(&self->lock);
    }
    return TRUE;
}

static void qr_vcam_provider_stop(GstDeviceProvider* provider)
{
    QrVcamProvider* self = QR_VCAM_PROVIDER(provider);
    g_mutex_lock(&self->lock);
    self->quit = TRUE;
    g_cond_broadcast(&self->wake);
    g_mutex_unlock(&self->lock);
    if (self->watcher)
        g_thread_join(self->watcher);
    self->watcher = NULL;
    g_list_free_full(self->devices, gst_object_unref);
    self->devices = NULL;
}

static void qr_vcam_provider_finalize(GObject* object)
{
    QrVcamProvider* self = QR_VCAM_PROVIDER(object);
    g_mutex_clear(&self->lock);
    g_cond_clear(&self->wake);
    G_OBJECT_CLASS(qr_vcam_provider_parent_class)->finalize(object);
}

static void qr_vcam_provider_class_init(QrVcamProviderClass* klass)
{
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    G_OBJECT_CLASS(klass)->finalize = qr_vcam_provider_finalize;
    provider->probe = qr_vcam_provider_probe;
    provider->start = qr_vcam_provider_start;
    provider->stop = qr_vcam_provider_stop;
    gst_device_provider_class_set_static_metadata(provider, "Virtual cameras", "Source/Video",
                                                  "Cameras listed in a control file", "qrtool");
}

static void qr_vcam_provider_init(QrVcamProvider* self)
{
    g_mutex_init(&self->lock);
    g_cond_init(&self->wake);
}

/* ---- plugin ------------------------------------------------------------------------------ */

static gboolean plugin_init(GstPlugin* plugin)
{
    return gst_element_register(plugin, "qrtoolvcamsrc", GST_RANK_NONE, QR_TYPE_VCAM_SRC) &&
           gst_device_provider_register(plugin, "qrtoolvcamprovider", GST_RANK_PRIMARY,
                                        QR_TYPE_VCAM_PROVIDER);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, qrtoolvcam, "Virtual cameras for tests",
                  plugin_init, "1.0", "Proprietary", "qrtool", "https://invalid.example")
