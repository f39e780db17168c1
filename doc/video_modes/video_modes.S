# VIDEOMOD.COM: sets BIOS modes 12h and 6Ah in turn, as the VGA and VESA
# drivers do, and for each prints the mode that INT 10h AH=0Fh reads back and
# CRTC register 01h (the horizontal display end, in characters less one:
# 4F for 640 pixels, 63 for 800), then returns to text mode. A BIOS that
# does not know a mode leaves the one before it in place.
  .code16
  .text
  .globl _start
_start:
  mov $0x12, %al
  call try
  mov $0x6a, %al
  call try
  mov $crlf, %dx
  mov $2, %cx
  call put
  mov $0x0003, %ax
  int $0x10
  mov $0x4c00, %ax
  int $0x21

try:                       # set mode AL; print the mode read back, then CRTC 01h
  xor %ah, %ah
  int $0x10
  mov $0x0f, %ah
  int $0x10
  call hex
  mov $0x3d4, %dx
  mov $0x01, %al
  out %al, %dx
  inc %dx
  in %dx, %al
hex:                       # print AL as two hexadecimal digits and a space
  mov %al, %ah
  shr $4, %al
  and $0x0f, %ah
  add $0x3030, %ax
  cmp $0x3a, %al
  jb 1f
  add $7, %al
1:cmp $0x3a, %ah
  jb 2f
  add $7, %ah
2:mov %ax, digits
  mov $digits, %dx
  mov $3, %cx
put:                       # write CX bytes at DX to standard output
  mov $0x40, %ah
  mov $1, %bx
  int $0x21
  ret

digits: .ascii "00 "
crlf:   .ascii "\r\n"
