import { mountInterface } from "./boot/mount";

mountInterface();
