#include "term/keys.h"

#include "term/m_Input.h"

TKey ReadKey(TInput& input) {
    const std::uint8_t code = input.GetKey();
    if (code != 0) return TKey::Plain(code);
    return TKey::Ext(input.GetKey());
}
