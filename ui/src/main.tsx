import "./styles/index.css";
import { mountInterface } from "./boot/mount";

void mountInterface();
