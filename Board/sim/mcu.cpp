#include "Board/sim/mcu.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "Board/sim/avr_elf.h"
#include "Board/sim/simavr.h"

namespace {

// Sleeps of the simulated CPU pass in no host time: whoever runs the Mcu
// paces it.
void no_host_sleep(avr_t*, avr_cycle_count_t) {}

avr_cycle_count_t stop_here(avr_t*, avr_cycle_count_t, void*) { return 0; }

// simavr's own chatter (what it loaded, and so on) stays quiet; its errors
// go to standard error.
void log_errors(avr_t*, const int level, const char* format, va_list args)
{
    if (level > LOG_ERROR) return;
    std::fputs("simavr: ", stderr);
    std::vfprintf(stderr, format, args);
}

// What elf_read_firmware allocated, once avr_load_firmware has copied it.
void release(elf_firmware_t& firmware)
{
    std::free(firmware.flash);
    std::free(firmware.eeprom);
    std::free(firmware.fuse);
    std::free(firmware.lockbits);
    for (std::uint32_t i = 0; i < firmware.symbolcount; ++i) std::free(firmware.symbol[i]);
    std::free(firmware.symbol);
}

}  // namespace

Mcu::Mcu(const std::string& elf_path, double boot_wait_us)
    : boot_wait_cycles_(static_cast<std::uint64_t>(boot_wait_us * kCyclesPerUs))
{
    const std::string problem = avr_firmware_problem(elf_path);
    if (!problem.empty()) throw std::runtime_error(problem);
    avr_global_logger_set(log_errors);
    elf_firmware_t firmware{};
    if (elf_read_firmware(elf_path.c_str(), &firmware) != 0) {
        release(firmware);
        throw std::runtime_error("cannot load the board's firmware " + elf_path);
    }
    avr_ = avr_make_mcu_by_name("atmega328p");
    if (avr_ == nullptr) {
        release(firmware);
        throw std::runtime_error("simavr has no ATmega328P");
    }
    avr_init(avr_);
    firmware.frequency = static_cast<std::uint32_t>(kHz);
    avr_load_firmware(avr_, &firmware);
    release(firmware);
    avr_->frequency = static_cast<std::uint32_t>(kHz);
    avr_->sleep = no_host_sleep;
    avr_->log = LOG_ERROR;

    // What the board sends goes to on_transmit, not to our standard output.
    std::uint32_t flags = 0;
    avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~AVR_UART_FLAG_STDIO;
    avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    uart_in_ = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON),
                            receiver_ready, this);
    avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF),
                            receiver_full, this);
    avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                            transmitted, this);

    for (int bit = 1; bit <= 2; ++bit) {
        pins_[bit - 1] = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('B'), bit);
        avr_irq_register_notify(pins_[bit - 1], pin_changed, this);
    }
}

Mcu::~Mcu()
{
    avr_terminate(avr_);
    std::free(avr_);
}

std::uint64_t Mcu::cycle() const { return avr_->cycle; }

void Mcu::run_until(std::uint64_t cycle)
{
    if (cycle <= avr_->cycle) return;
    if (in_bootloader()) wait_in_bootloader(std::min(cycle, firmware_starts_));
    if (cycle <= avr_->cycle) return;
    // A sleeping CPU jumps to its next timer; this one keeps it from
    // jumping past the end of the run.
    avr_cycle_timer_register(avr_, cycle - avr_->cycle, stop_here, nullptr);
    while (avr_->cycle < cycle) {
        const int state = avr_run(avr_);
        if (state == cpu_Done || state == cpu_Crashed)
            throw std::runtime_error("the board's firmware stopped");
    }
    avr_cycle_timer_cancel(avr_, stop_here, nullptr);
}

void Mcu::send(std::string_view bytes)
{
    line_.insert(line_.end(), bytes.begin(), bytes.end());
    start_delivery();
}

void Mcu::start_delivery()
{
    if (!delivering_ && !line_.empty()) {
        delivering_ = true;
        avr_cycle_timer_register(avr_, kCyclesPerByte, deliver, this);
    }
}

bool Mcu::in_bootloader() const { return avr_->cycle < firmware_starts_; }

void Mcu::reset()
{
    // Some versions of simavr restart the cycle count on reset; here time
    // runs on.
    const std::uint64_t now = avr_->cycle;
    avr_reset(avr_);
    avr_->cycle = now;
    firmware_starts_ = now + boot_wait_cycles_;
    // The reset dropped every cycle timer, the line's too, and emptied the
    // USART; the bytes on the wire keep coming.
    delivering_ = false;
    receiver_full_ = false;
    start_delivery();
    // The pins are inputs now: a pulse under way is cut short, which no
    // servo takes for a width. simavr keeps their last level; it is low.
    pan_.release();
    tilt_.release();
    for (avr_irq_t* pin : pins_) pin->value = 0;
}

// The bootloader's wait, run as the passing of time: the firmware is not
// running, and only the line's deliveries happen, to a USART that the reset
// turned off, so that the bytes are lost.
void Mcu::wait_in_bootloader(std::uint64_t cycle)
{
    avr_->cycle = cycle;
    avr_cycle_timer_process(avr_);
}

// One byte reaches the USART each byte time: the moment its stop bit ends.
avr_cycle_count_t Mcu::deliver(avr_t*, avr_cycle_count_t when, void* param)
{
    Mcu& self = *static_cast<Mcu*>(param);
    if (self.line_.empty()) {
        self.delivering_ = false;
        return 0;
    }
    if (!self.receiver_full_) {
        const std::uint8_t byte = self.line_.front();
        self.line_.pop_front();
        avr_raise_irq(self.uart_in_, byte);
        if (when >= self.firmware_starts_ && self.on_receive_) self.on_receive_(byte);
    }
    return when + kCyclesPerByte;
}

void Mcu::receiver_ready(avr_irq_t*, std::uint32_t, void* param)
{
    static_cast<Mcu*>(param)->receiver_full_ = false;
}

// Raised with 0 too, when the USART finds room again.
void Mcu::receiver_full(avr_irq_t*, std::uint32_t value, void* param)
{
    static_cast<Mcu*>(param)->receiver_full_ = value != 0;
}

void Mcu::transmitted(avr_irq_t*, std::uint32_t value, void* param)
{
    Mcu& self = *static_cast<Mcu*>(param);
    if (self.on_transmit_) self.on_transmit_(static_cast<std::uint8_t>(value));
}

void Mcu::pin_changed(avr_irq_t* irq, std::uint32_t value, void* param)
{
    Mcu& self = *static_cast<Mcu*>(param);
    PulseMeter& meter = irq == self.pins_[0] ? self.pan_ : self.tilt_;
    const long before = meter.pulses();
    meter.level(value != 0, self.avr_->cycle);
    if (meter.pulses() != before && self.on_pulse_end_) self.on_pulse_end_();
}
