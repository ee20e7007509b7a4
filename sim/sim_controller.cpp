/*
 * Process-wide simulator state that the simulated server objects report to and take their answers
 * from: `invoke` records each call (within a bounded history) and returns whatever results, values
 * or HRESULT were scripted for that class and operation. Scripts queue answers per operation; the
 * last queued answer is repeated once the others are used. Object creation and destruction are
 * counted per class, with a generation number that `reset` advances so objects from before a reset
 * cannot disturb the new counts. An optional machine model and its fault plan can take over
 * operations, and two helpers convert between UTF-8 and BSTR text.
 */
#include "sim_controller.h"

#include "sim_behaviours.h"

#include <string>

namespace uccsim {

// Formats the call as, for example, class "A", operation "b" and args {"1", "2"} giving "A.b(1,
// 2)"; with no args it gives "A.b()".
std::string SimCall::line() const {
    std::string text = className + "." + operation + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += args[i];
    }
    return text + ")";
}

// A function-local static is built once, on first use, even when several threads call this at the
// same time.
SimController& controller() {
    static SimController instance;
    return instance;
}

// Advancing generation_ makes objects created before the reset leave the per-class counts and the
// destroyed list alone when they die later; liveAll_ is not cleared, so it keeps counting those
// objects.
void SimController::reset() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    errorTexts_.clear();
    createResults_.clear();
    calls_.clear();
    droppedCalls_ = 0;
    recordLimit_ = defaultRecordLimit;
    created_.clear();
    live_.clear();
    destroyed_.clear();
    machineModel_.reset();
    faults_.reset();
    ++generation_;
}

// The config is parsed and its fault rows are tried on a throwaway SimFaults first, so a bad
// config leaves the current model and faults as they were; error may be null.
bool SimController::useMachineModel(const std::string& configText, std::string* error) {
    MachineConfig config;
    std::string reason;
    if (!parseMachineConfig(configText, config, reason)) {
        if (error != nullptr)
            *error = reason;
        return false;
    }
    SimFaults check;
    if (!check.planRows(config.faults, reason)) {
        if (error != nullptr)
            *error = reason;
        return false;
    }
    useMachineModel(config);
    return true;
}

// The model is built before the lock is taken; faults_ is replanned from the config's rows and the
// reason text from that replanning is not used.
void SimController::useMachineModel(const MachineConfig& config) {
    auto model = std::make_shared<MachineModel>(config);
    faults_.reset();
    std::string unused;
    faults_.planRows(config.faults, unused);
    std::lock_guard lock(mutex_);
    machineModel_ = std::move(model);
    // The model answers its operations from now on: values scripted before are forgotten, values
    // scripted from now on still take precedence.
    for (auto& [key, entry] : scripts_) {
        // Only operations whose behaviour row needs the model lose their queued values; their
        // queued results and HRESULT stay.
        const BehaviourRow* row = findBehaviour(key.first, key.second);
        if (row != nullptr && row->needsModel)
            entry.values.clear();
    }
}

// Only the model is dropped; faults_ keeps its plan.
void SimController::stopMachineModel() {
    std::lock_guard lock(mutex_);
    machineModel_.reset();
}

// The caller gets its own shared reference, so the model stays alive while in use even if it is
// replaced or stopped meanwhile.
std::shared_ptr<MachineModel> SimController::machineModel() const {
    std::lock_guard lock(mutex_);
    return machineModel_;
}

// The caller must hold mutex_; operator[] adds an empty script the first time a class and
// operation pair is used.
SimController::OpScript& SimController::script(const std::string& className, const std::string& operation) {
    return scripts_[{className, operation}];
}

// Replaces the queue with one entry, which invoke then returns on every call because the last
// entry is never popped.
void SimController::setResult(const std::string& className, const std::string& operation, std::int32_t ok,
                              std::int32_t errorCode) {
    std::lock_guard lock(mutex_);
    auto& results = script(className, operation).results;
    results.clear();
    results.push_back({ok, errorCode});
}

// Appends to the queue: queueing A then B gives A on the first call and B on every later call.
void SimController::queueResult(const std::string& className, const std::string& operation, std::int32_t ok,
                                std::int32_t errorCode) {
    std::lock_guard lock(mutex_);
    script(className, operation).results.push_back({ok, errorCode});
}

void SimController::setHresult(const std::string& className, const std::string& operation, HRESULT hr) {
    std::lock_guard lock(mutex_);
    script(className, operation).hr = hr;
}

// Same replace-with-one-entry rule as setResult, but for the value list of the operation.
void SimController::setValues(const std::string& className, const std::string& operation,
                              std::vector<double> values) {
    std::lock_guard lock(mutex_);
    auto& queue = script(className, operation).values;
    queue.clear();
    queue.push_back(std::move(values));
}

void SimController::queueValues(const std::string& className, const std::string& operation,
                                std::vector<double> values) {
    std::lock_guard lock(mutex_);
    script(className, operation).values.push_back(std::move(values));
}

void SimController::setErrorText(std::int32_t code, std::string utf8Text) {
    std::lock_guard lock(mutex_);
    errorTexts_[code] = std::move(utf8Text);
}

void SimController::setCreateResult(const std::string& className, HRESULT hr) {
    std::lock_guard lock(mutex_);
    createResults_[className] = hr;
}

void SimController::setPosition(double x, double y, double z) {
    setValues("CoUCC_axis_position_and_status", "readPosition", {x, y, z});
}

// Each of the eight bytes becomes one double, in order.
void SimController::setExtendedStatus(const std::uint8_t (&bytes)[8]) {
    setValues("CoUCC_axis_position_and_status", "readExtendedStatus",
              std::vector<double>(std::begin(bytes), std::end(bytes)));
}

// The operation name carries the position, so position 3 scripts "mcuValue3".
void SimController::setMcuValue(int position, std::int32_t value) {
    setValues("MCUState", "mcuValue" + std::to_string(position), {static_cast<double>(value)});
}

void SimController::queueMcuValue(int position, std::int32_t value) {
    queueValues("MCUState", "mcuValue" + std::to_string(position), {static_cast<double>(value)});
}

void SimController::queueHomingStatus(std::int32_t status) {
    queueValues("CoUCC_Home", "homingStatus", {static_cast<double>(status)});
}

void SimController::queueCalibrationState(std::int32_t state) {
    queueValues("CoUCC_scanning_probe_calibration", "readState", {static_cast<double>(state)});
}

// Shrinking drops the oldest calls and counts them in droppedCalls_, so call indexes stay
// absolute; destroyed entries are dropped without a count.
void SimController::setRecordLimit(std::size_t limit) {
    std::lock_guard lock(mutex_);
    recordLimit_ = limit;
    while (calls_.size() > recordLimit_) {
        calls_.pop_front();
        ++droppedCalls_;
    }
    while (destroyed_.size() > recordLimit_)
        destroyed_.pop_front();
}

std::size_t SimController::recordLimit() const {
    std::lock_guard lock(mutex_);
    return recordLimit_;
}

std::vector<SimCall> SimController::calls() const {
    std::lock_guard lock(mutex_);
    return {calls_.begin(), calls_.end()};
}

std::vector<std::string> SimController::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(calls_.size());
    for (const SimCall& call : calls_)
        result.push_back(call.line());
    return result;
}

std::size_t SimController::callCount() const {
    std::lock_guard lock(mutex_);
    // The total includes calls that fell out of the history.
    return droppedCalls_ + calls_.size();
}

// The absolute index of the oldest call still held.
std::size_t SimController::firstHeldCall() const {
    std::lock_guard lock(mutex_);
    return droppedCalls_;
}

bool SimController::callLine(std::size_t index, std::string& line) const {
    std::lock_guard lock(mutex_);
    // Testing index < droppedCalls_ first keeps the subtraction from wrapping; with 5 dropped and
    // 3 held, only indexes 5 to 7 succeed.
    if (index < droppedCalls_ || index - droppedCalls_ >= calls_.size())
        return false;
    line = calls_[index - droppedCalls_].line();
    return true;
}

int SimController::createdCount(const std::string& className) const {
    std::lock_guard lock(mutex_);
    auto found = created_.find(className);
    return found != created_.end() ? found->second : 0;
}

int SimController::liveCount(const std::string& className) const {
    std::lock_guard lock(mutex_);
    auto found = live_.find(className);
    return found != live_.end() ? found->second : 0;
}

int SimController::liveTotal() const {
    std::lock_guard lock(mutex_);
    // Counts objects from every generation, including those created before the last reset.
    return liveAll_;
}

Outcome SimController::invoke(const std::string& object, const char* className, const char* operation,
                              std::vector<std::string> args) {
    std::lock_guard lock(mutex_);
    // With a limit of zero nothing is stored, but the call still counts, so callCount keeps
    // rising.
    if (recordLimit_ == 0) {
        ++droppedCalls_;
    } else {
        if (calls_.size() >= recordLimit_) {
            calls_.pop_front();
            ++droppedCalls_;
        }
        calls_.push_back({className, operation, std::move(args), object});
    }
    Outcome outcome;
    auto found = scripts_.find({className, operation});
    // An operation with no script gets a default Outcome, with both scripted flags false.
    if (found == scripts_.end())
        return outcome;
    OpScript& entry = found->second;
    // The scripted HRESULT is passed on whenever a script exists, even if only values were queued.
    outcome.hr = entry.hr;
    if (!entry.results.empty()) {
        outcome.result = entry.results.front();
        outcome.resultScripted = true;
        if (entry.results.size() > 1)
            entry.results.pop_front();
    }
    if (!entry.values.empty()) {
        outcome.values = entry.values.front();
        outcome.valuesScripted = true;
        if (entry.values.size() > 1)
            entry.values.pop_front();
    }
    return outcome;
}

std::string SimController::errorText(std::int32_t code) const {
    std::lock_guard lock(mutex_);
    auto found = errorTexts_.find(code);
    // Unscripted codes get a generic text naming the code, for example "UCC server error 7".
    return found != errorTexts_.end() ? found->second : "UCC server error " + std::to_string(code);
}

// Unlike errorText, reports whether the text was scripted instead of falling back.
bool SimController::scriptedErrorText(std::int32_t code, std::string& text) const {
    std::lock_guard lock(mutex_);
    auto found = errorTexts_.find(code);
    if (found == errorTexts_.end())
        return false;
    text = found->second;
    return true;
}

void SimController::injectFault(const FaultPlan& plan) {
    // The model is read through the locked getter, and faults_ is planned outside mutex_.
    const auto model = machineModel();
    faults_.plan(plan, model.get());
}

HRESULT SimController::createResult(const std::string& className) const {
    std::lock_guard lock(mutex_);
    auto found = createResults_.find(className);
    // Classes with no scripted result are created with S_OK.
    return found != createResults_.end() ? found->second : S_OK;
}

std::pair<std::string, unsigned> SimController::objectCreated(const std::string& className) {
    std::lock_guard lock(mutex_);
    // Numbers start at 1 per class and rise until reset, giving names such as "Probe#1",
    // "Probe#2"; the returned generation must be handed back to objectDestroyed.
    const int number = ++created_[className];
    ++live_[className];
    ++liveAll_;
    return {className + "#" + std::to_string(number), generation_};
}

void SimController::objectDestroyed(const std::string& className, unsigned generation) noexcept {
    std::lock_guard lock(mutex_);
    // liveAll_ drops for every object, but objects from an earlier generation stop here because
    // their class counts were already cleared.
    --liveAll_;
    if (generation != generation_)
        return;
    try {
        --live_[className];
        if (recordLimit_ > 0) {
            if (destroyed_.size() >= recordLimit_)
                destroyed_.pop_front();
            destroyed_.push_back(className);
        }
    } catch (...) {
        // Memory ran out: the count of this class and the order of destruction are not kept.
    }
}

std::vector<std::string> SimController::destroyedClasses() const {
    std::lock_guard lock(mutex_);
    return {destroyed_.begin(), destroyed_.end()};
}

// Decodes UTF-8 into UTF-16; a stray continuation byte, or a sequence cut short, becomes U+FFFD.
// For "é" (C3 A9) the lead gives 0x03, and (0x03 << 6) | 0x29 = 0xE9.
BSTR makeBstr(const std::string& utf8) {
    std::u16string wide;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::uint32_t point = lead;
        std::size_t extra = 0;
        if (lead >= 0xF0 && lead < 0xF8) {
            point = lead & 0x07u;
            extra = 3;
        } else if (lead >= 0xE0) {
            point = lead & 0x0Fu;
            extra = 2;
        } else if (lead >= 0xC0) {
            point = lead & 0x1Fu;
            extra = 1;
        } else if (lead >= 0x80) {
            point = 0xFFFD; // a stray continuation byte
        }
        ++i;
        for (std::size_t k = 0; k < extra; ++k, ++i) {
            // On a bad continuation byte the loop breaks before advancing i, so that byte is read
            // again as the next lead.
            if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0u) != 0x80u) {
                point = 0xFFFD;
                break;
            }
            point = (point << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
        }
        // Points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
        // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (point >= 0x10000 && point <= 0x10FFFF) {
            point -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FFu)));
        } else {
            // Values above 0x10FFFF become U+FFFD.
            wide.push_back(static_cast<char16_t>(point > 0xFFFF ? 0xFFFD : point));
        }
    }
    // The cast below reads char16_t units as OLECHAR, which is only sound when both are the same
    // size.
    static_assert(sizeof(OLECHAR) == sizeof(char16_t));
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
}

std::string bstrToUtf8(BSTR text) {
    std::string result;
    // SysStringLen returns 0 for a null BSTR, so null gives an empty string.
    const UINT length = SysStringLen(text);
    for (UINT i = 0; i < length; ++i) {
        std::uint32_t point = static_cast<std::uint16_t>(text[i]);
        // A high surrogate is joined with the following low surrogate: 0xD83D 0xDE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600; an unpaired surrogate is encoded on its own as three
        // bytes.
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < length) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (point < 0x80) {
            result.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (point >> 6)));
            result.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (point >> 12)));
            result.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (point >> 18)));
            result.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return result;
}

} // namespace uccsim
