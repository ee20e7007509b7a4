#include "null_controller.h"

#include "controller/server_classes.h"

namespace zmk::bench {
namespace {

// Gives each reserved interface slot an override returning E_NOTIMPL, so the classes are concrete;
// n only forms the method name.
#define NULL_RESERVED(n)                                                                                     \
    HRESULT STDMETHODCALLTYPE reserved##n() override {                                                       \
        return E_NOTIMPL;                                                                                    \
    }

// IUnknown and IDispatch of a null object: references counted, never freed, dispatch not offered.
template <class I> class NullObject : public I {
public:
    // Only IUnknown and IDispatch are offered. Any other IID clears the out pointer and returns
    // E_NOINTERFACE. A successful answer adds a reference, which the caller is expected to
    // release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        const Guid& asked = fromGuid(riid);
        if (asked == iidIUnknown || asked == iidIDispatch) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Counts down but stops at 0, and never deletes: the object belongs to
    // NullController::Objects, not to whoever holds the pointer.
    ULONG STDMETHODCALLTYPE Release() override { return references_ > 0 ? --references_ : 0; }
    // Reports zero type infos; together with the E_NOTIMPL answers below, this means no dispatch
    // is offered.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count != nullptr)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

private:
    // Starts at 1, the reference a newly created COM object carries for its creator.
    ULONG references_ = 1;
};

// The MCU state: the seven watched values are all 0, so each is read once per poll, as on a machine
// whose hand control unit is left alone.
class NullMcuState final : public NullObject<IUccMcuState> {
public:
    // Each of the seven watched values answers 0 on every read, so the driver sees no change
    // between polls.
    HRESULT STDMETHODCALLTYPE mcuValue1(std::int32_t* value) override { return put(value); }
    HRESULT STDMETHODCALLTYPE mcuValue3(std::int32_t* value) override { return put(value); }
    HRESULT STDMETHODCALLTYPE mcuValue5(std::int32_t* value) override { return put(value); }
    HRESULT STDMETHODCALLTYPE mcuValue7(std::int32_t* value) override { return put(value); }
    HRESULT STDMETHODCALLTYPE mcuValue21(std::int32_t* value) override { return put(value); }
    HRESULT STDMETHODCALLTYPE mcuValue23(std::int32_t* value) override { return put(value); }
    HRESULT STDMETHODCALLTYPE mcuValue53(std::int32_t* value) override { return put(value); }
    NULL_RESERVED(2)
    NULL_RESERVED(4)
    NULL_RESERVED(6)
    NULL_RESERVED(8)
    NULL_RESERVED(9)
    NULL_RESERVED(10)
    NULL_RESERVED(11)
    NULL_RESERVED(12)
    NULL_RESERVED(13)
    NULL_RESERVED(14)
    NULL_RESERVED(15)
    NULL_RESERVED(16)
    NULL_RESERVED(17)
    NULL_RESERVED(18)
    NULL_RESERVED(19)
    NULL_RESERVED(20)
    NULL_RESERVED(22)
    NULL_RESERVED(24)
    NULL_RESERVED(25)
    NULL_RESERVED(26)
    NULL_RESERVED(27)
    NULL_RESERVED(28)
    NULL_RESERVED(29)
    NULL_RESERVED(30)
    NULL_RESERVED(31)
    NULL_RESERVED(32)
    NULL_RESERVED(33)
    NULL_RESERVED(34)
    NULL_RESERVED(35)
    NULL_RESERVED(36)
    NULL_RESERVED(37)
    NULL_RESERVED(38)
    NULL_RESERVED(39)
    NULL_RESERVED(40)
    NULL_RESERVED(41)
    NULL_RESERVED(42)
    NULL_RESERVED(43)
    NULL_RESERVED(44)
    NULL_RESERVED(45)
    NULL_RESERVED(46)
    NULL_RESERVED(47)
    NULL_RESERVED(48)
    NULL_RESERVED(49)
    NULL_RESERVED(50)
    NULL_RESERVED(51)
    NULL_RESERVED(52)

private:
    // Writes 0 only when a pointer is given; a null pointer still gets S_OK.
    static HRESULT put(std::int32_t* value) {
        if (value != nullptr)
            *value = 0;
        return S_OK;
    }
};

class NullMcuAssessor final : public NullObject<IUccMcuAssessor> {
public:
    explicit NullMcuAssessor(NullMcuState& state) : state_(state) {}
    // Hands out the one shared state object with a reference added, so the driver's later Release
    // balances it. The ok flag is always set to 1.
    HRESULT STDMETHODCALLTYPE readMcuState(IUccMcuState** state, std::int32_t* ok) override {
        if (state != nullptr) {
            state_.AddRef();
            *state = &state_;
        }
        if (ok != nullptr)
            *ok = 1;
        return S_OK;
    }
    // Accepts any link and keeps nothing.
    HRESULT STDMETHODCALLTYPE attach(IUccLink*) override { return S_OK; }

private:
    NullMcuState& state_;
};

class NullPositionStatus final : public NullObject<IUccAxisPositionAndStatus> {
public:
    // Default answers: the position, and the same status bytes as bench::holding.
    double position[3] = {100.25, 200.5, -50.125};
    std::array<std::uint8_t, 8> status{0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0};
    std::array<std::uint8_t, 8> latched{};
    // The three fields below drive the latched answer. reports counts updateStatus calls.
    // latchedNow holds the choice made by the last update.
    unsigned latchEvery = 0; // 0: never latched
    unsigned reports = 0;
    bool latchedNow = false;

    HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) override {
        if (code != nullptr)
            *code = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateStatus(std::int32_t* ok) override {
        // The choice is made from reports before it is incremented. With latchEvery 3, reports 0,
        // 3 and 6 latch, so the 1st, 4th and 7th updates do. With latchEvery 1, every update
        // latches.
        latchedNow = latchEvery != 0 && reports % latchEvery == 0;
        ++reports;
        return putOk(ok);
    }
    HRESULT STDMETHODCALLTYPE initialise(IUccLink*, std::int32_t* ok) override { return putOk(ok); }
    HRESULT STDMETHODCALLTYPE readPosition(double* x, double* y, double* z, std::int32_t* ok) override {
        if (x != nullptr)
            *x = position[0];
        if (y != nullptr)
            *y = position[1];
        if (z != nullptr)
            *z = position[2];
        return putOk(ok);
    }
    HRESULT STDMETHODCALLTYPE phcCompletion(std::int32_t* value) override { return putOk(value); }
    HRESULT STDMETHODCALLTYPE phcPreCheck(std::int32_t* value) override { return putOk(value); }
    // Answers whatever the last updateStatus chose, so updateStatus must come first. The caller's
    // buffer must hold 8 bytes.
    HRESULT STDMETHODCALLTYPE readExtendedStatus(std::uint8_t* bytes, std::int32_t* ok) override {
        if (bytes != nullptr) {
            const auto& answer = latchedNow ? latched : status;
            for (std::size_t i = 0; i < answer.size(); ++i)
                bytes[i] = answer[i];
        }
        return putOk(ok);
    }
    NULL_RESERVED(5)
    NULL_RESERVED(6)
    NULL_RESERVED(7)
    NULL_RESERVED(8)
    NULL_RESERVED(9)
    NULL_RESERVED(10)
    NULL_RESERVED(11)
    NULL_RESERVED(12)
    NULL_RESERVED(13)
    NULL_RESERVED(14)
    NULL_RESERVED(16)
    NULL_RESERVED(17)
    NULL_RESERVED(18)
    NULL_RESERVED(20)
    NULL_RESERVED(21)
    NULL_RESERVED(22)
    NULL_RESERVED(23)
    NULL_RESERVED(24)
    NULL_RESERVED(25)
    NULL_RESERVED(26)
    NULL_RESERVED(27)
    NULL_RESERVED(28)
    NULL_RESERVED(29)
    NULL_RESERVED(30)
    NULL_RESERVED(31)
    NULL_RESERVED(32)
    NULL_RESERVED(33)

private:
    // The ok-or-value answer is always 1 when a pointer is given.
    static HRESULT putOk(std::int32_t* ok) {
        if (ok != nullptr)
            *ok = 1;
        return S_OK;
    }
};

#undef NULL_RESERVED

} // namespace

// mcuState is declared before mcuAssessor because the assessor's initialiser binds a reference to
// it, and members are initialised in declaration order.
struct NullController::Objects {
    NullMcuState mcuState;
    NullMcuAssessor mcuAssessor{mcuState};
    NullPositionStatus positionStatus;
};

// One allocation for the controller's lifetime keeps the handed-out addresses fixed.
NullController::NullController() : objects_(std::make_unique<Objects>()) {}
NullController::~NullController() = default;

IUccMcuAssessor* NullController::mcuAssessor() {
    return &objects_->mcuAssessor;
}
IUccAxisPositionAndStatus* NullController::positionStatus() {
    return &objects_->positionStatus;
}

void NullController::setPosition(double x, double y, double z) {
    auto& p = objects_->positionStatus.position;
    p[0] = x;
    p[1] = y;
    p[2] = z;
}
void NullController::setStatus(const std::array<std::uint8_t, 8>& bytes) {
    objects_->positionStatus.status = bytes;
}
// Resetting reports makes the very next status update latched, since 0 % latchEvery is 0 for any
// nonzero latchEvery.
void NullController::setLatchedStatus(const std::array<std::uint8_t, 8>& bytes, unsigned latchEvery) {
    objects_->positionStatus.latched = bytes;
    objects_->positionStatus.latchEvery = latchEvery;
    objects_->positionStatus.reports = 0;
}

} // namespace zmk::bench
