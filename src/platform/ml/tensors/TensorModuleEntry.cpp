// The tensor module's one exported function: the table of its networks and runtime controls.

#include "platform/ml/TensorModule.h"
#include "platform/ml/chat/ChatBackend.h"
#include "platform/ml/detr/DetrBackend.h"
#include "platform/ml/sam/SamBackend.h"
#include "platform/ml/t5/T5Backend.h"
#include "platform/ml/tensors/TensorFamilies.h"
#include "platform/ml/tensors/TensorRuntime.h"
#include "platform/ml/whisper/WhisperBackend.h"

namespace pelmora::ml {
namespace {

// Built once by the lambda when the module's static data is initialised, and const afterwards.
const TensorModule kTable = [] {
    TensorModule table;
    table.whisper = &openWhisperTensors;
    table.chat = &openChatTensors;
    table.t5 = &openT5Tensors;
    table.detr = &openDetrTensors;
    table.sam = &openSamTensors;
    table.prepareTensorThreads = &prepareTensorThreads;
    table.tensorThreads = &tensorThreads;
    table.matrixLibrary = &matrixLibrary;
    return table;
}();

}  // namespace
}  // namespace pelmora::ml

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name at run time. The pointer refers to static storage: the caller doesn't free it, and it is
// valid while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const pelmora::ml::TensorModule* pelmora_tensor_module() {
    return &pelmora::ml::kTable;
}
