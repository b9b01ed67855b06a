/*
 * Defines the exceptions thrown by the text helpers. Exception stores its message as AnsiString
 * and returns it from what(), and the virtual ClassName reports the concrete class. The macro
 * stamps out subclasses that inherit the message constructor and override only ClassName. The
 * stream errors derive from EStreamError, so they can be caught as one family.
 */
#pragma once
// Exception classes of the class library's shape. Message holds 1252 text.
#include <exception>

#include "platform/text/AnsiText.h"

class Exception : public std::exception {
 public:
  explicit Exception(AnsiString msg) : Message(std::move(msg)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  virtual const char* ClassName() const { return "Exception"; }
  AnsiString Message;
};

// #name stringizes the class name for ClassName, and using base::base inherits the constructor
// that takes the message.
#define PELORIN_EXCEPTION(name, base)                                 \
  class name : public base {                                          \
   public:                                                            \
    using base::base;                                                 \
    const char* ClassName() const override { return #name; }          \
  }

PELORIN_EXCEPTION(EAbort, Exception);
PELORIN_EXCEPTION(EConvertError, Exception);
PELORIN_EXCEPTION(EListError, Exception);
PELORIN_EXCEPTION(EStringListError, Exception);
PELORIN_EXCEPTION(EIntOverflow, Exception);  // "Integerüberlauf"
PELORIN_EXCEPTION(ERangeError, Exception);   // "Fehler bei Bereichsprüfung"
PELORIN_EXCEPTION(EZeroDivide, Exception);
PELORIN_EXCEPTION(EOutOfMemory, Exception);
PELORIN_EXCEPTION(EStreamError, Exception);
PELORIN_EXCEPTION(EFCreateError, EStreamError);
PELORIN_EXCEPTION(EFOpenError, EStreamError);
PELORIN_EXCEPTION(EReadError, EStreamError);
PELORIN_EXCEPTION(EWriteError, EStreamError);
PELORIN_EXCEPTION(EOSError, Exception);

class EInOutError : public Exception {
 public:
  // Carries a numeric code beside the message, so it is written out by hand rather than made by
  // the macro.
  EInOutError(AnsiString msg, int code) : Exception(std::move(msg)), ErrorCode(code) {}
  const char* ClassName() const override { return "EInOutError"; }
  int ErrorCode;
};
