/* The packed move tables of stages 1..3 as read-only data, from the files
   written by tablegen/gen_tables (paths given by the build as MTD1_BIN etc.).
   The build never regenerates them. */
        .section .rodata
        .balign 4

        .global mtd1
        .type   mtd1, %object
        .size   mtd1, 423355
mtd1:   .incbin MTD1_BIN
        .if . - mtd1 - 423355
        .error "mtd1.bin is not 423355 bytes"
        .endif

        .global mtd2
        .type   mtd2, %object
        .size   mtd2, 226793
mtd2:   .incbin MTD2_BIN
        .if . - mtd2 - 226793
        .error "mtd2.bin is not 226793 bytes"
        .endif

        .global mtd3
        .type   mtd3, %object
        .size   mtd3, 559863
mtd3:   .incbin MTD3_BIN
        .if . - mtd3 - 559863
        .error "mtd3.bin is not 559863 bytes"
        .endif

        .section .note.GNU-stack, "", %progbits
