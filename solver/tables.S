/* The packed move tables as read-only data. Until the generated tables are
   committed, every record reads 255: "no stored sequence". */
        .section .rodata
        .balign 4

        .global mtd1
        .type   mtd1, %object
        .size   mtd1, 423355
mtd1:   .fill   423355, 1, 0xff

        .global mtd2
        .type   mtd2, %object
        .size   mtd2, 226793
mtd2:   .fill   226793, 1, 0xff

        .global mtd3
        .type   mtd3, %object
        .size   mtd3, 559863
mtd3:   .fill   559863, 1, 0xff

        .section .note.GNU-stack, "", %progbits
