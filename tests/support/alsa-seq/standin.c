// Preloaded into a host that will not start without the ALSA sequencer (Qtractor, MusE) on a
// machine whose kernel has none: it answers the snd_seq_* calls those hosts make as a sequencer
// with no other client would. The host gets a client of its own, its ports, and queues whose ticks
// follow the monotonic clock at the tempo, resolution and skew the host sets; no event ever
// arrives, and what the host sends goes nowhere, except the queue's own controls (start, stop,
// continue, position, tempo), which the queue obeys.
//
// Only the calls that take the sequencer's handle are answered here, with the two records whose
// contents the handle's calls decide (a queue's status and tempo); every other record (client
// and port information, subscriptions, removals) stays libasound's own, filled with its setters.
// The exports carry libasound's version, ALSA_0.9 (standin.map), so that the host's
// references bind here first.
//
// BRAKVANE_ALSA_SEQ_LOG=FILE writes down every call by name, in order, once each time it changes:
// the list the stand-in was made from (what a host calls is read there, not guessed).
#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { client_number = 128, max_queues = 8, max_ports = 64 };

typedef struct {
    int used, running;
    unsigned tempo_us, ppq, skew, skew_base;  // microseconds a beat, ticks a beat, speed
    double ticks_at_base, base_s;             // ticks at base_s, the clock's seconds
} Queue;

struct _snd_seq {
    int wake[2];  // a pipe nothing writes to: the host's poll sees no input
    char name[64];
    int port_used[max_ports];
    char port_name[max_ports][64];
    unsigned port_caps[max_ports], port_type[max_ports];
    Queue queue[max_queues];
};

// The host calls from its GUI, MIDI and audio threads; one lock keeps the handle's state whole.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static FILE *log_file;
static const char *last_logged;

static void note(const char *call) {
    static int opened;
    if (!opened) {
        const char *path = getenv("BRAKVANE_ALSA_SEQ_LOG");
        opened = 1;
        if (path) log_file = fopen(path, "a");
    }
    if (log_file && call != last_logged) {
        fprintf(log_file, "%s\n", call);
        fflush(log_file);
        last_logged = call;
    }
}
#define CALLED() note(__func__)

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static double queue_ticks(const Queue *q, double at_s) {
    if (!q->running) return q->ticks_at_base;
    double beats_s = 1e6 / q->tempo_us * ((double)q->skew / q->skew_base);
    return q->ticks_at_base + (at_s - q->base_s) * beats_s * q->ppq;
}
// A change of speed or of running starts a new stretch from the ticks reached.
static void rebase(Queue *q) {
    double t = now_s();
    q->ticks_at_base = queue_ticks(q, t);
    q->base_s = t;
}

static Queue *queue_of(snd_seq_t *seq, int q) {
    return q >= 0 && q < max_queues && seq->queue[q].used ? &seq->queue[q] : NULL;
}

// --- the handle --------------------------------------------------------------------------------
int snd_seq_open(snd_seq_t **handle, const char *name, int streams, int mode) {
    (void)name, (void)streams, (void)mode;
    CALLED();
    snd_seq_t *seq = calloc(1, sizeof *seq);
    if (!seq) return -ENOMEM;
    if (pipe2(seq->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        free(seq);
        return -errno;
    }
    *handle = seq;
    return 0;
}

int snd_seq_close(snd_seq_t *seq) {
    CALLED();
    close(seq->wake[0]);
    close(seq->wake[1]);
    free(seq);
    return 0;
}

int snd_seq_client_id(snd_seq_t *seq) {
    (void)seq;
    CALLED();
    return client_number;
}

int snd_seq_set_client_name(snd_seq_t *seq, const char *name) {
    CALLED();
    snprintf(seq->name, sizeof seq->name, "%s", name);
    return 0;
}

int snd_seq_poll_descriptors_count(snd_seq_t *seq, short events) {
    (void)seq, (void)events;
    CALLED();
    return 1;
}

int snd_seq_poll_descriptors(snd_seq_t *seq, struct pollfd *pfds, unsigned space, short events) {
    CALLED();
    if (space < 1) return 0;
    pfds->fd = seq->wake[0];
    pfds->events = events;
    pfds->revents = 0;
    return 1;
}

// --- clients and ports: ours only --------------------------------------------------------------
static void fill_client(snd_seq_t *seq, snd_seq_client_info_t *info) {
    snd_seq_client_info_set_client(info, client_number);
    snd_seq_client_info_set_name(info, seq->name);
}

int snd_seq_get_any_client_info(snd_seq_t *seq, int client, snd_seq_client_info_t *info) {
    CALLED();
    if (client != client_number) return -ENOENT;
    fill_client(seq, info);
    return 0;
}

// The host lists the clients it could connect to: there is none but itself.
int snd_seq_query_next_client(snd_seq_t *seq, snd_seq_client_info_t *info) {
    (void)seq, (void)info;
    CALLED();
    return -ENOENT;
}

int snd_seq_query_next_port(snd_seq_t *seq, snd_seq_port_info_t *info) {
    (void)seq, (void)info;
    CALLED();
    return -ENOENT;
}

int snd_seq_create_simple_port(snd_seq_t *seq, const char *name, unsigned caps, unsigned type) {
    CALLED();
    pthread_mutex_lock(&lock);
    int port = 0;
    while (port < max_ports && seq->port_used[port]) ++port;
    if (port < max_ports) {
        seq->port_used[port] = 1;
        snprintf(seq->port_name[port], sizeof seq->port_name[port], "%s", name);
        seq->port_caps[port] = caps;
        seq->port_type[port] = type;
    }
    pthread_mutex_unlock(&lock);
    return port < max_ports ? port : -ENOMEM;
}

int snd_seq_delete_simple_port(snd_seq_t *seq, int port) {
    CALLED();
    if (port < 0 || port >= max_ports || !seq->port_used[port]) return -ENOENT;
    seq->port_used[port] = 0;
    return 0;
}

static int fill_port(snd_seq_t *seq, int client, int port, snd_seq_port_info_t *info) {
    if (client != client_number || port < 0 || port >= max_ports || !seq->port_used[port])
        return -ENOENT;
    snd_seq_port_info_set_client(info, client);
    snd_seq_port_info_set_port(info, port);
    snd_seq_port_info_set_name(info, seq->port_name[port]);
    snd_seq_port_info_set_capability(info, seq->port_caps[port]);
    snd_seq_port_info_set_type(info, seq->port_type[port]);
    return 0;
}

int snd_seq_get_port_info(snd_seq_t *seq, int port, snd_seq_port_info_t *info) {
    CALLED();
    return fill_port(seq, client_number, port, info);
}

int snd_seq_get_any_port_info(snd_seq_t *seq, int client, int port, snd_seq_port_info_t *info) {
    CALLED();
    return fill_port(seq, client, port, info);
}

int snd_seq_set_port_info(snd_seq_t *seq, int port, snd_seq_port_info_t *info) {
    (void)info;
    CALLED();
    return port >= 0 && port < max_ports && seq->port_used[port] ? 0 : -ENOENT;
}

// With no other client there is nothing to connect to, and nobody connected.
int snd_seq_subscribe_port(snd_seq_t *seq, snd_seq_port_subscribe_t *sub) {
    (void)seq, (void)sub;
    CALLED();
    return -ENOENT;
}

int snd_seq_unsubscribe_port(snd_seq_t *seq, snd_seq_port_subscribe_t *sub) {
    (void)seq, (void)sub;
    CALLED();
    return -ENOENT;
}

int snd_seq_get_port_subscription(snd_seq_t *seq, snd_seq_port_subscribe_t *sub) {
    (void)seq, (void)sub;
    CALLED();
    return -ENOENT;
}

int snd_seq_query_port_subscribers(snd_seq_t *seq, snd_seq_query_subscribe_t *subs) {
    (void)seq, (void)subs;
    CALLED();
    return -ENOENT;
}

// --- queues ------------------------------------------------------------------------------------
// The two records the queue's calls fill, laid out here: the host sizes them with our sizeof.
struct _snd_seq_queue_status {
    snd_seq_tick_time_t tick;
};
struct _snd_seq_queue_tempo {
    unsigned tempo_us, ppq, skew, skew_base;
};

size_t snd_seq_queue_status_sizeof(void) { return sizeof(snd_seq_queue_status_t); }
snd_seq_tick_time_t snd_seq_queue_status_get_tick_time(const snd_seq_queue_status_t *status) {
    return status->tick;
}

size_t snd_seq_queue_tempo_sizeof(void) { return sizeof(snd_seq_queue_tempo_t); }
void snd_seq_queue_tempo_set_tempo(snd_seq_queue_tempo_t *t, unsigned tempo) {
    t->tempo_us = tempo;
}
void snd_seq_queue_tempo_set_ppq(snd_seq_queue_tempo_t *t, int ppq) { t->ppq = ppq; }
void snd_seq_queue_tempo_set_skew(snd_seq_queue_tempo_t *t, unsigned skew) { t->skew = skew; }
unsigned snd_seq_queue_tempo_get_skew(const snd_seq_queue_tempo_t *t) { return t->skew; }
unsigned snd_seq_queue_tempo_get_skew_base(const snd_seq_queue_tempo_t *t) { return t->skew_base; }

int snd_seq_alloc_queue(snd_seq_t *seq) {
    CALLED();
    pthread_mutex_lock(&lock);
    int q = 0;
    while (q < max_queues && seq->queue[q].used) ++q;
    if (q < max_queues)  // ALSA's defaults: 120 beats a minute, 96 ticks a beat, normal speed
        seq->queue[q] = (Queue){
            .used = 1, .tempo_us = 500000, .ppq = 96, .skew = 0x10000, .skew_base = 0x10000};
    pthread_mutex_unlock(&lock);
    return q < max_queues ? q : -ENOMEM;
}

int snd_seq_free_queue(snd_seq_t *seq, int q) {
    CALLED();
    Queue *queue = queue_of(seq, q);
    if (!queue) return -EINVAL;
    queue->used = 0;
    return 0;
}

int snd_seq_get_queue_status(snd_seq_t *seq, int q, snd_seq_queue_status_t *status) {
    CALLED();
    pthread_mutex_lock(&lock);
    Queue *queue = queue_of(seq, q);
    if (queue) status->tick = (snd_seq_tick_time_t)queue_ticks(queue, now_s());
    pthread_mutex_unlock(&lock);
    return queue ? 0 : -EINVAL;
}

int snd_seq_get_queue_tempo(snd_seq_t *seq, int q, snd_seq_queue_tempo_t *tempo) {
    CALLED();
    pthread_mutex_lock(&lock);
    Queue *queue = queue_of(seq, q);
    if (queue)
        *tempo =
            (snd_seq_queue_tempo_t){queue->tempo_us, queue->ppq, queue->skew, queue->skew_base};
    pthread_mutex_unlock(&lock);
    return queue ? 0 : -EINVAL;
}

int snd_seq_set_queue_tempo(snd_seq_t *seq, int q, snd_seq_queue_tempo_t *tempo) {
    CALLED();
    pthread_mutex_lock(&lock);
    Queue *queue = queue_of(seq, q);
    if (queue) {
        rebase(queue);
        if (tempo->tempo_us) queue->tempo_us = tempo->tempo_us;
        if (tempo->ppq) queue->ppq = tempo->ppq;
        if (tempo->skew) queue->skew = tempo->skew;
    }
    pthread_mutex_unlock(&lock);
    return queue ? 0 : -EINVAL;
}

int snd_seq_set_queue_timer(snd_seq_t *seq, int q, snd_seq_queue_timer_t *timer) {
    (void)timer;
    CALLED();
    return queue_of(seq, q) ? 0 : -EINVAL;
}

// A queue's controls, as the system timer's port takes them.
static int control(snd_seq_t *seq, int q, int type, int value) {
    pthread_mutex_lock(&lock);
    Queue *queue = queue_of(seq, q);
    if (queue) {
        rebase(queue);
        switch (type) {
            case SND_SEQ_EVENT_START:
                queue->ticks_at_base = 0;
                queue->running = 1;
                break;
            case SND_SEQ_EVENT_CONTINUE: queue->running = 1; break;
            case SND_SEQ_EVENT_STOP: queue->running = 0; break;
            case SND_SEQ_EVENT_SETPOS_TICK: queue->ticks_at_base = (unsigned)value; break;
            case SND_SEQ_EVENT_TEMPO:
                if (value > 0) queue->tempo_us = (unsigned)value;
                break;
            default: break;
        }
    }
    pthread_mutex_unlock(&lock);
    return queue ? 0 : -EINVAL;
}

int snd_seq_control_queue(snd_seq_t *seq, int q, int type, int value, snd_seq_event_t *ev) {
    CALLED();
    if (ev) return snd_seq_event_output(seq, ev);
    return control(seq, q, type, value);
}

// --- events ------------------------------------------------------------------------------------
// What the host sends goes nowhere, but for the controls of its queues.
static void deliver(snd_seq_t *seq, const snd_seq_event_t *ev) {
    if (ev->dest.client != SND_SEQ_CLIENT_SYSTEM || ev->dest.port != SND_SEQ_PORT_SYSTEM_TIMER)
        return;
    control(seq, ev->data.queue.queue, ev->type,
            ev->type == SND_SEQ_EVENT_SETPOS_TICK ? (int)ev->data.queue.param.time.tick
                                                  : ev->data.queue.param.value);
}

int snd_seq_event_output(snd_seq_t *seq, snd_seq_event_t *ev) {
    CALLED();
    deliver(seq, ev);
    return 0;
}

int snd_seq_event_output_direct(snd_seq_t *seq, snd_seq_event_t *ev) {
    CALLED();
    deliver(seq, ev);
    return (int)sizeof *ev;
}

int snd_seq_drain_output(snd_seq_t *seq) {
    (void)seq;
    CALLED();
    return 0;
}

int snd_seq_drop_output(snd_seq_t *seq) {
    (void)seq;
    CALLED();
    return 0;
}

int snd_seq_drop_input(snd_seq_t *seq) {
    (void)seq;
    CALLED();
    return 0;
}

int snd_seq_remove_events(snd_seq_t *seq, snd_seq_remove_events_t *info) {
    (void)seq, (void)info;
    CALLED();
    return 0;
}

int snd_seq_event_input(snd_seq_t *seq, snd_seq_event_t **ev) {
    (void)seq;
    CALLED();
    *ev = NULL;
    return -EAGAIN;
}

int snd_seq_event_input_pending(snd_seq_t *seq, int fetch_sequencer) {
    (void)seq, (void)fetch_sequencer;
    CALLED();
    return 0;
}
