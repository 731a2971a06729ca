#pragma once
// Byte code as text, one instruction a line, for tests of the code the compiler
// emits and for looking at it while debugging.
#include <string>

#include "script/engine/bytecode.h"

namespace qm::script {

// "   3 AddKI 1 1 5\n" per instruction: position, name, operands a b c.
std::string Disassemble(const Function& fn);
// Every routine, each after a line with its number and name.
std::string Disassemble(const Program& program);

}  // namespace qm::script
